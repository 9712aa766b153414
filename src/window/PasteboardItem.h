#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What a drag of one document needs later, prepared when the drag starts: the name of the file it
// offers, the document's file, and the ready-made payloads of the three own types. A value.
struct PasteboardItem
{
    QString fileName;
    std::optional<QUrl> sourceUrl;
    QByteArray r1; // JSON payload of the first own type
    QByteArray r2; // of the second
    QByteArray r3; // of the third

    // Keyed form under "fileName", "sourceUrl" (only when present), "r1", "r2", "r3"; the data
    // fields in base 64.
    QByteArray encoded() const;
    // Nothing when a required key is missing or of another type.
    static std::optional<PasteboardItem> decoded(const QByteArray& bytes);

    bool operator==(const PasteboardItem&) const = default;
};
