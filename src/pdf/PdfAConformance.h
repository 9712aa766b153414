#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// Turns written PDF bytes into PDF/A-2b as far as the document structure goes: XMP metadata that
// matches the Info dictionary (title, author, producer, creator tool, dates) and declares the
// conformance, an sRGB output intent, and a file version of 1.7. What the pages themselves hold
// is left as it is: fonts that the source pages did not embed stay unembedded, and colours,
// transparency and annotations are not checked. The engine's own text layer embeds its font.
namespace PdfAConformance {

// Nothing when the bytes cannot be read or written.
std::optional<QByteArray> apply(const QByteArray& pdf, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace PdfAConformance
