#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

class CornerFont;

// The four texts stamped on the sheets of one document, as its templates gave them (an empty text
// draws nothing in its corner).
struct CornerTexts
{
    QString topLeft;
    QString topRight;
    QString bottomLeft;
    QString bottomRight;
};

// The layout of one formatted sheet, in PDF points with the origin at the bottom left: the paper,
// the content rectangle the document's page is fitted into (margins of 2 cm left, 1 cm right and
// 1.5 cm at the top and bottom), and the 20-point bands of the corner texts right above and below it.
struct FormattedSheet
{
    explicit FormattedSheet(QSizeF paper);

    QRectF paper;
    QRectF content;
    QRectF topBand;
    QRectF bottomBand;

    static constexpr double kFontSize = 10;
    static constexpr double kFrameGray = 0.298;

    // The page content that strokes the frame around the content rectangle and writes the corner
    // texts in the font under the resource name /F1, the right ones right-aligned; each text is
    // clipped to its band. The font is `font` (whose glyphs the texts are then written in), or
    // without one Helvetica in the WinAnsi encoding.
    QByteArray frameAndTexts(const CornerTexts& texts, CornerFont* font = nullptr) const;
    // The text as bytes of the standard fonts' WinAnsi encoding; a character it lacks becomes "?".
    static QByteArray winAnsi(const QString& text);
};
