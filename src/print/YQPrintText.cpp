#include "print/YQPrintText.h"

#include "print/YQPrintColumn.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace {

QTextOption textOption(int alignment)
{
    Qt::Alignment align = Qt::AlignLeft;
    switch (alignment) {
    case YQPrintColumn::Right: align = Qt::AlignRight; break;
    case YQPrintColumn::Center: align = Qt::AlignHCenter; break;
    case YQPrintColumn::Justified: align = Qt::AlignJustify; break;
    default: break;
    }
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays the text out in lines of `width`; returns the height of the lines.
double layOut(QTextLayout& layout, double width)
{
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QString shown(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return lines;
}

} // namespace

QFont YQPrintText::pageFont(const QFont& font)
{
    QFont page = font;
    if (font.pixelSize() <= 0)
        page.setPixelSize(std::max(1, int(std::lround(font.pointSizeF()))));
    page.setHintingPreference(QFont::PreferNoHinting);
    return page;
}

QFont YQPrintText::pageFont(const QString& family, double points, bool bold)
{
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double YQPrintText::height(const QString& text, const QFont& font, double width)
{
    const double empty = QFontMetricsF(font).height();
    if (text.isEmpty())
        return empty;
    QTextLayout layout(shown(text), font);
    layout.setTextOption(textOption(YQPrintColumn::Left));
    return std::max(empty, layOut(layout, width));
}

void YQPrintText::draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, int alignment,
                       const QColor& color)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(shown(text), font);
    layout.setTextOption(textOption(alignment));
    // The glyphs shaped for the lines are kept for drawing them, instead of being shaped again.
    layout.setCacheEnabled(true);
    layOut(layout, rect.width());
    painter.setPen(color);
    layout.draw(&painter, rect.topLeft());
}
