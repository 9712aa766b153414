// GMime's headers come before Qt's: GLib uses names that Qt defines as macros.
#include <gmime/gmime.h>

#include "import/EmailMessage.h"

#include <QRegularExpression>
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
    // Parts of the body that are no attachments but may be shown by it (an image with an id).
    QList<EmailMessage::Attachment> inlineParts;
};

void visitPart(GMimeObject*, GMimeObject* object, gpointer userData)
{
    auto* collector = static_cast<Collector*>(userData);
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    // The type/subtype text is the caller's to free.
    char* typeText = type ? g_mime_content_type_get_mime_type(type) : nullptr;
    const QString mime = text(typeText).toLower();
    g_free(typeText);
    const QString fileName = text(g_mime_part_get_filename(part));
    const bool attachment = g_mime_part_is_attachment(part) || !fileName.isEmpty();
    if (!attachment) {
        QString* body = mime == u"text/html"    ? &collector->message->bodyHTML
                        : mime == u"text/plain" ? &collector->message->bodyText
                                                : nullptr;
        if (body && body->isEmpty() && GMIME_IS_TEXT_PART(object)) {
            char* content = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
            *body = text(content);
            g_free(content);
        } else if (!body && g_mime_object_get_content_id(object))
            collector->inlineParts.append(
                {fileName, mime, decodedContent(part), text(g_mime_object_get_content_id(object))});
        return;
    }
    collector->message->attachments.append(
        {fileName, mime, decodedContent(part), text(g_mime_object_get_content_id(object))});
}

// Writes the part into the HTML body where the body refers to it by "cid:" (its id as written
// or percent-encoded, up to the end of the address); false when it does not.
bool inlineInto(QString& html, const EmailMessage::Attachment& part)
{
    if (part.contentId.isEmpty())
        return false;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(part.contentId, "@"));
    const QRegularExpression reference(
        QStringLiteral("cid:(?:%1|%2)(?=[\"'\\s)>]|$)")
            .arg(QRegularExpression::escape(part.contentId), QRegularExpression::escape(encoded)),
        QRegularExpression::CaseInsensitiveOption);
    if (!html.contains(reference))
        return false;
    const QString data = QStringLiteral("data:")
                         + (part.mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : part.mimeType)
                         + QStringLiteral(";base64,") + QString::fromLatin1(part.data.toBase64());
    html.replace(reference, data);
    return true;
}

// The parts the HTML body refers to by "cid:" go into it as data addresses; those that were
// attachments are none then.
void inlineReferencedParts(EmailMessage& message, const QList<EmailMessage::Attachment>& inlineParts)
{
    if (message.bodyHTML.isEmpty())
        return;
    for (const EmailMessage::Attachment& part : inlineParts)
        inlineInto(message.bodyHTML, part);
    message.attachments.removeIf(
        [&](const EmailMessage::Attachment& part) { return inlineInto(message.bodyHTML, part); });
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
    Collector collector{&message, {}};
    g_mime_message_foreach(parsed, visitPart, &collector);
    g_object_unref(parsed);
    inlineReferencedParts(message, collector.inlineParts);
    return message;
}
