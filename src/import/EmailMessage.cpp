// GMime's headers come before Qt's: GLib uses names that Qt defines as macros.
#include <gmime/gmime.h>

#include "import/EmailMessage.h"

#include <QUrl>

#include <mutex>

namespace {

void initialiseGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, out);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    QByteArray data(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
    g_object_unref(out);
    return data;
}

struct Collector
{
    EmailMessage* message;
};

void visitPart(GMimeObject*, GMimeObject* object, gpointer userData)
{
    auto* collector = static_cast<Collector*>(userData);
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const QString mime = type ? text(g_mime_content_type_get_mime_type(type)).toLower() : QString();
    const QString fileName = text(g_mime_part_get_filename(part));
    const bool attachment = g_mime_part_is_attachment(part) || !fileName.isEmpty();
    if (!attachment) {
        if (mime == u"text/html" && collector->message->bodyHTML.isEmpty() && GMIME_IS_TEXT_PART(object)) {
            char* body = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
            collector->message->bodyHTML = text(body);
            g_free(body);
        }
        return;
    }
    collector->message->attachments.append({fileName, mime, decodedContent(part)});
}

} // namespace

std::optional<EmailMessage> EmailMessage::fromData(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    initialiseGMime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(data.constData(), static_cast<size_t>(data.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!parsed)
        return std::nullopt;
    // A message has at least one header that makes it one; other text parses as an empty message.
    if (!g_mime_message_get_subject(parsed) && !g_mime_message_get_message_id(parsed)
        && !g_mime_message_get_date(parsed) && !g_mime_message_get_mime_part(parsed)) {
        g_object_unref(parsed);
        return std::nullopt;
    }
    EmailMessage message;
    message.subject = text(g_mime_message_get_subject(parsed));
    if (GDateTime* date = g_mime_message_get_date(parsed))
        message.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date), Qt::UTC);
    const QString id = text(g_mime_message_get_message_id(parsed));
    if (!id.isEmpty())
        message.urlString = QStringLiteral("mid:") + QString::fromLatin1(QUrl::toPercentEncoding(id, "@!$&'*+,;=:"));
    Collector collector{&message};
    g_mime_message_foreach(parsed, visitPart, &collector);
    g_object_unref(parsed);
    return message;
}
