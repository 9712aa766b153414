#pragma once

#include <QString>

#include <optional>

// The reference counter as the settings show and read it: a signed decimal 64-bit number with an
// optional "+" or "-" and digits only, nothing else (not even blanks).
namespace ReferenceCounter {

QString text(qint64 counter);
// The number the text reads as; nothing for a text that is none or lies outside 64 bits.
std::optional<qint64> parse(const QString& text);

} // namespace ReferenceCounter
