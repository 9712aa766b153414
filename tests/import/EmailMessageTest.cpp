// What the import reads of a mail: its bodies, and which parts are attachments.
#include "import/EmailMessage.h"

#include <gtest/gtest.h>

namespace {

// Both the mail and the expectation are built from these bytes: image() sends them as base64, and
// the test looks for the same base64 inside a data URI, so the two sides cannot drift apart.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

// A mail of the given parts (each with its headers) in a multipart/related or mixed body.
QByteArray mail(const QByteArray& kind, const QList<QByteArray>& parts)
{
    QByteArray text =
        "Subject: Rechnung\r\nMIME-Version: 1.0\r\nContent-Type: multipart/" + kind + "; boundary=\"b1\"\r\n\r\n";
    // Each part brings its own headers and blank line, so only the delimiter is added here. It has
    // to spell the boundary named in the header above: two parts give two "--b1" lines, then the
    // closing "--b1--".
    for (const QByteArray& part : parts)
        text += "--b1\r\n" + part + "\r\n";
    return text + "--b1--\r\n";
}

QByteArray html(const QByteArray& body)
{
    return "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body>" + body + "</body></html>";
}

// Every header passed in must end with \r\n, because the transfer encoding follows directly on the
// same string. An empty argument leaves a part with just its type and encoding.
QByteArray image(const QByteArray& headers)
{
    return "Content-Type: image/png\r\n" + headers + "Content-Transfer-Encoding: base64\r\n\r\n" + kPng.toBase64();
}

} // namespace

// The logo that the HTML body shows by its id belongs to the body, named or not, inline or even
// marked as an attachment; a picture the body does not show stays an attachment.
TEST(EmailMessage, PartsTheBodyShowsByTheirIdAreNoAttachments)
{
    // The last case guards against matching by prefix: the body asks for logo2@shop while the part
    // is logo@shop, so the picture must stay an attachment.
    const struct
    {
        const char* name;
        QByteArray message;
        int attachments;
        bool logoInBody;
    } cases[] = {
        {"an inline logo with a file name",
         mail("related", {html("<img src=\"cid:logo@shop\"> Betrag 119,00"),
                          image("Content-ID: <logo@shop>\r\nContent-Disposition: inline; filename=\"logo.png\"\r\n")}),
         0, true},
        {"an inline logo without a file name",
         mail("related", {html("<img src='cid:logo@shop'>"), image("Content-ID: <logo@shop>\r\n")}), 0, true},
        {"a logo marked as an attachment, the id percent-encoded in the body",
         mail("mixed",
              {html("<img src=\"cid:logo%20one@shop\">"),
               image("Content-ID: <logo one@shop>\r\nContent-Disposition: attachment; filename=\"l.png\"\r\n")}),
         0, true},
        {"a photo the body does not show",
         mail("mixed", {html("<p>see the photo</p>"),
                        image("Content-ID: <photo@shop>\r\nContent-Disposition: attachment; filename=\"p.png\"\r\n")}),
         1, false},
        {"an id that only begins like the one shown",
         mail("mixed", {html("<img src=\"cid:logo2@shop\">"),
                        image("Content-ID: <logo@shop>\r\nContent-Disposition: attachment; filename=\"l.png\"\r\n")}),
         1, false},
    };
    for (const auto& c : cases) {
        const auto message = EmailMessage::fromData(c.message);
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(message->attachments.size(), c.attachments) << c.name;
        // A shown logo is expected as a data URI within the HTML itself, which then needs no part
        // beside it. For the other pictures the same text must be absent.
        EXPECT_EQ(
            message->bodyHTML.contains(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(kPng.toBase64())),
            c.logoInBody)
            << c.name;
        // This holds in one direction only: where the logo went into the body no cid: link may
        // remain, but a link without a matching part, such as logo2@shop, may stay.
        EXPECT_FALSE(c.logoInBody && message->bodyHTML.contains(QStringLiteral("cid:"))) << c.name;
    }
}

TEST(EmailMessage, APlainTextBodyIsReadBesideItsAttachments)
{
    const auto message = EmailMessage::fromData(
        mail("mixed", {"Content-Type: text/plain; charset=utf-8\r\n\r\nGuten Tag,\r\nanbei die Rechnung.",
                       "Content-Type: application/vnd.oasis.opendocument.text\r\nContent-Disposition: attachment; "
                       "filename=\"rechnung.odt\"\r\n\r\nPK..."}));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->bodyHTML.isEmpty());
    EXPECT_TRUE(message->bodyText.contains(QStringLiteral("anbei die Rechnung.")));
    // ASSERT stops the test here on a wrong count, since the next line indexes the first
    // attachment.
    ASSERT_EQ(message->attachments.size(), 1);
    EXPECT_EQ(message->attachments[0].fileName, QStringLiteral("rechnung.odt"));
}
