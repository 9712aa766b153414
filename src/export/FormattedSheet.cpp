/*
 * Computes where the parts of a sheet lie and produces the PDF operators that draw its frame and
 * corner texts. The constructor derives both bands from the content rectangle; frameAndTexts()
 * then draws into those rectangles, with the text encoded either by the given font or by
 * winAnsi(). Rectangles are QRectF values used with y growing upwards, so y() is the lower edge
 * here.
 */
#include "export/FormattedSheet.h"

#include "export/CornerFont.h"

#include "pdf/HelveticaWidths.h"

#include <array>
#include <utility>

namespace {

constexpr double kLeft = 56.7;       // 2 cm
constexpr double kRight = 28.35;     // 1 cm
constexpr double kVertical = 42.525; // 1.5 cm, top and bottom
constexpr double kBand = 20;
constexpr double kBottomGap = 4; // between the bottom band and the frame
// The baseline above a band's lower edge: descenders and capitals of 10 points stay inside.
constexpr double kBaseline = 6;

QByteArray number(double value)
{
    // Fixed notation is required, as PDF numbers have no exponent form.
    return QByteArray::number(value, 'f', 3);
}

QByteArray rect(const QRectF& r)
{
    return number(r.x()) + ' ' + number(r.y()) + ' ' + number(r.width()) + ' ' + number(r.height()) + " re";
}

// One text in its band, clipped to it.
QByteArray text(const QRectF& band, const QString& value, bool alignRight, CornerFont* font)
{
    if (value.isEmpty())
        return {};
    const QByteArray bytes = font ? font->encode(value) : FormattedSheet::winAnsi(value);
    double x = band.x();
    // Widths are for a font size of 1, so a width of 3.5 takes 35 points at size 10. A text wider
    // than the band starts left of it and loses its beginning to the clip, while a left-aligned
    // one loses its end.
    if (alignRight)
        x = band.right() - (font ? font->width(value) : HelveticaWidths::width(value)) * FormattedSheet::kFontSize;
    // Writing the string in hex spares escaping parentheses and backslashes. The q and Q pair
    // confines the clip to this text.
    return "q " + rect(band) + " W n BT /F1 " + number(FormattedSheet::kFontSize) + " Tf " + number(x) + ' '
           + number(band.y() + kBaseline) + " Td <" + bytes.toHex() + "> Tj ET Q\n";
}

} // namespace

// The bands read the content member, which must therefore stay declared before them. On paper of
// 595 by 842 points the content is 509.95 by 756.95, the top band starts at 799.475 and the bottom
// band spans 18.525 to 38.525.
FormattedSheet::FormattedSheet(QSizeF size)
    : paper(QPointF(0, 0), size),
      content(kLeft, kVertical, size.width() - kLeft - kRight, size.height() - 2 * kVertical),
      topBand(content.x(), content.y() + content.height(), content.width(), kBand),
      bottomBand(content.x(), content.y() - kBottomGap - kBand, content.width(), kBand)
{
}

QByteArray FormattedSheet::frameAndTexts(const CornerTexts& texts, CornerFont* font) const
{
    QByteArray out = "q " + number(kFrameGray) + " G 1 w 2 J " + rect(content) + " S Q\n";
    out += text(topBand, texts.topLeft, false, font);
    out += text(topBand, texts.topRight, true, font);
    out += text(bottomBand, texts.bottomLeft, false, font);
    out += text(bottomBand, texts.bottomRight, true, font);
    return out;
}

QByteArray FormattedSheet::winAnsi(const QString& text)
{
    // The code points of 0x80 to 0x9f; Latin-1 holds the rest of the encoding.
    static constexpr std::array<std::pair<char16_t, unsigned char>, 27> kSpecial{{
        {u'\u20ac', 0x80}, {u'\u201a', 0x82}, {u'\u0192', 0x83}, {u'\u201e', 0x84}, {u'\u2026', 0x85},
        {u'\u2020', 0x86}, {u'\u2021', 0x87}, {u'\u02c6', 0x88}, {u'\u2030', 0x89}, {u'\u0160', 0x8a},
        {u'\u2039', 0x8b}, {u'\u0152', 0x8c}, {u'\u017d', 0x8e}, {u'\u2018', 0x91}, {u'\u2019', 0x92},
        {u'\u201c', 0x93}, {u'\u201d', 0x94}, {u'\u2022', 0x95}, {u'\u2013', 0x96}, {u'\u2014', 0x97},
        {u'\u02dc', 0x98}, {u'\u2122', 0x99}, {u'\u0161', 0x9a}, {u'\u203a', 0x9b}, {u'\u0153', 0x9c},
        {u'\u017e', 0x9e}, {u'\u0178', 0x9f},
    }};
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff)) {
            out += static_cast<char>(c);
            continue;
        }
        // Stays "?" unless the table has the character, which also covers control characters such
        // as a line break.
        char mapped = '?';
        for (const auto& [code, byte] : kSpecial)
            if (code == c)
                mapped = static_cast<char>(byte);
        // A character beyond the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out += mapped;
    }
    return out;
}
