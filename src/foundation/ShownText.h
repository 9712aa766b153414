#pragma once

#include <QString>

// Text from outside cut to what a person reads: a title, a line in a dialog. A dialog or a list
// laying out megabytes of text (an e-mail subject, a file name from a hostile archive) would
// freeze the window for minutes.
namespace ShownText {

inline constexpr qsizetype kMaxTitleLength = 500;
inline constexpr qsizetype kMaxLength = 2000;

// Longer text ends in "…" after at most `maxLength` characters, never inside a surrogate pair;
// shorter text stays as it is.
QString shortened(const QString& text, qsizetype maxLength = kMaxLength);

} // namespace ShownText
