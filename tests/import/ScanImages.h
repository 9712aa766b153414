#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cmath>

// Page images for the recognition tests: text drawn with QPainter on white paper at 300 dpi, the
// way a flatbed scanner gives a printed page.
namespace scanimages {

inline constexpr double kDpi = 300;
inline constexpr double kPixelsPerPoint = kDpi / 72;

// A white page of `widthPt` x `heightPt` points at 300 dpi.
inline QImage blankPage(double widthPt = 595, double heightPt = 842)
{
    QImage image(static_cast<int>(std::lround(widthPt * kPixelsPerPoint)),
                 static_cast<int>(std::lround(heightPt * kPixelsPerPoint)), QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(std::lround(kDpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(kDpi / 0.0254)));
    image.fill(Qt::white);
    return image;
}

inline QFont pageFont(double sizePt = 14)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(sizePt);
    return font;
}

// Draws `text` with its baseline's left end at (xPt, baselinePt) and answers the ink box of each
// of `pieces` (parts of the text, found in order) in points, origin at the top left.
inline QList<QRectF> drawLine(QImage& page, const QString& text, double xPt, double baselinePt,
                              const QStringList& pieces = {}, double sizePt = 14)
{
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = pageFont(sizePt);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QPointF origin(xPt * kPixelsPerPoint, baselinePt * kPixelsPerPoint);
    painter.drawText(origin, text);
    const QFontMetricsF metrics(font, &page);
    QList<QRectF> boxes;
    qsizetype from = 0;
    for (const QString& piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        from = at + piece.size();
        const double advance = metrics.horizontalAdvance(text.left(at));
        QRectF ink = metrics.tightBoundingRect(piece).translated(origin + QPointF(advance, 0));
        boxes.append(QRectF(ink.x() / kPixelsPerPoint, ink.y() / kPixelsPerPoint, ink.width() / kPixelsPerPoint,
                            ink.height() / kPixelsPerPoint));
    }
    return boxes;
}

// The turn of a page about its centre by `degrees` (clockwise on the page), in pixels.
inline QTransform turn(const QSize& page, double degrees)
{
    QTransform t;
    t.translate(page.width() / 2.0, page.height() / 2.0);
    t.rotate(degrees);
    t.translate(-page.width() / 2.0, -page.height() / 2.0);
    return t;
}

// The page turned by `degrees` on white paper of the same size, in grey: a sheet laid askew on
// the scanner.
inline QImage turned(const QImage& page, double degrees)
{
    QImage out(page.size(), QImage::Format_RGB32);
    out.setDotsPerMeterX(page.dotsPerMeterX());
    out.setDotsPerMeterY(page.dotsPerMeterY());
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(turn(page.size(), degrees));
    painter.drawImage(0, 0, page);
    painter.end();
    return out.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace scanimages
