#pragma once

#include <QString>

// Advance widths of the standard Helvetica font, in ems, for measuring the visible words of a
// debug text layer. Characters outside printable ASCII count as the width of a digit.
namespace HelveticaWidths {

constexpr double descent = -0.207;

double width(QChar ch);
double width(const QString& text);

} // namespace HelveticaWidths
