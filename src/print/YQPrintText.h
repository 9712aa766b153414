#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Measures and draws the text of cells. Page lengths are points, so fonts are sized in points as
// pixels (one pixel a point), and every device draws through a transform of its resolution over 72;
// a cell then breaks into the same lines in the preview, the PDF and on paper. Lines break at word
// boundaries, and inside a word that is wider than the cell. Any thread.
class YQPrintText
{
public:
    // The font sized for page lengths: its point size as pixel size, unhinted.
    static QFont pageFont(const QFont& font);
    // A font by family and size in points, sized for page lengths.
    static QFont pageFont(const QString& family, double points, bool bold = false);
    // The height of `text` laid out in lines within `width`; an empty text has the height of a line.
    static double height(const QString& text, const QFont& font, double width);
    // Draws `text` in lines from the top of `rect`, in its width, with the alignment
    // (YQPrintColumn::Alignment); the caller clips what must not go below it.
    static void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, int alignment,
                     const QColor& color);
};
