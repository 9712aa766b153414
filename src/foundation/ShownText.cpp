/*
 * Cuts long text one short of the limit, leaving room for the ellipsis: "abcdefg" at 5 gives
 * "abcd…".
 */
#include "foundation/ShownText.h"

#include <algorithm>

QString ShownText::shortened(const QString& text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    qsizetype cut = std::max<qsizetype>(0, maxLength - 1);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
