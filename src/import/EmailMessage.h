#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// An e-mail message (RFC 822 / MIME) as the import reads it: its header values, its HTML body
// and its attachments. Read with GMime.
class EmailMessage
{
public:
    struct Attachment
    {
        QString fileName;
        QString mimeType;  // as the message declares it, lower case
        QByteArray data;   // decoded
        QString contentId; // without angle brackets, or empty
    };

    // Nothing when the bytes are no message.
    static std::optional<EmailMessage> fromData(const QByteArray& data);

    QString subject;
    QDateTime date; // invalid when the message has none
    // "mid:" and the message id (RFC 2392), or empty.
    QString urlString;
    // The text/html body that is not an attachment, or empty. The parts it shows by reference
    // ("cid:", a logo) are written into it as data addresses: they belong to the body and are no
    // attachments.
    QString bodyHTML;
    // The text/plain body that is not an attachment, or empty.
    QString bodyText;
    QList<Attachment> attachments;
};
