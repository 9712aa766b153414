#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The transfer reason as banks take it: only the characters of the SEPA set (others become blanks)
// and, for programs that take four reason lines, at most four lines of 35 characters.
class PaymentReason
{
public:
    // Every character outside the allowed set becomes one blank; nothing when only white space is left.
    // The result is not collapsed.
    static std::optional<QString> normalize(const QString& reason);
    static bool isAllowed(QChar character);

    // At least four lines: the reason's lines (white space collapsed, empty lines dropped, cut to 140
    // characters) cut into pieces of 35; pieces and rests shorter than 2 characters when trimmed are dropped.
    static QStringList splitInto4Lines(const QString& reason);

    // Each line's white space made single blanks and trimmed, empty lines dropped.
    static QString collapseLines(const QString& text);

    static constexpr qsizetype kMaxLength = 140;
    static constexpr qsizetype kLineLength = 35;
};
