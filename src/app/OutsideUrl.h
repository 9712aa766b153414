#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A URL of one of the program's own schemes, read as outside input: what it asks for, or why it
// is refused. Hosts: "import" with the query "content" (a PDF in base64), "support" with an
// optional "threadId".
struct OutsideUrl
{
    enum class Kind { NotOwnScheme, Import, Support, Refused };

    Kind kind = Kind::NotOwnScheme;
    QByteArray pdf;   // Import
    QString threadId; // Support; empty without one
    QString reason;   // Refused

    // Decoded PDFs larger than this are refused.
    static constexpr qsizetype kMaxPdfBytes = 64 * 1024 * 1024;

    static bool isOwnScheme(const QUrl& url);
    static OutsideUrl parse(const QUrl& url);
};
