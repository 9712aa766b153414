#include "print/YQPrintPagePainter.h"

#include "print/YQPrintPageView.h"
#include "print/YQPrintText.h"

#include <QPainter>

#include <cmath>

namespace {

// The rectangle shrunk to whole points on all four edges.
QRectF inward(const QRectF& r)
{
    const double left = std::ceil(r.left());
    const double top = std::ceil(r.top());
    return QRectF(left, top, std::max(0.0, std::floor(r.right()) - left), std::max(0.0, std::floor(r.bottom()) - top));
}

void drawCell(QPainter& painter, const YQPrintCellView& cell, const QPointF& origin)
{
    const QRectF rect = cell.frame.translated(origin);
    if (!cell.image.isNull()) {
        // Scaled proportionally into the cell, centred.
        QSizeF size = QSizeF(cell.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, cell.image);
        return;
    }
    // Text sits one point higher than its frame.
    YQPrintText::draw(painter, rect.translated(0, -1), cell.text, cell.font, cell.alignment, cell.color);
}

} // namespace

void YQPrintPagePainter::draw(QPainter& painter, const YQPrintPageView& page)
{
    const QRectF bounds(QPointF(0, 0), page.frame().size());
    painter.fillRect(bounds, Qt::white);
    for (const YQPrintRowView& row : page.rows()) {
        if (row.backgroundColor)
            painter.fillRect(inward(row.frame), *row.backgroundColor);
        for (const YQPrintCellView& cell : row.cells) {
            // Only the text of a row cut to its height limit is clipped at the row's edge.
            const bool cut = cell.frame.bottom() > row.frame.height();
            if (cut) {
                painter.save();
                painter.setClipRect(row.frame, Qt::IntersectClip);
            }
            drawCell(painter, cell, row.frame.topLeft());
            if (cut)
                painter.restore();
        }
    }
    for (const YQPrintCellView& cell : page.cells)
        drawCell(painter, cell, QPointF(0, 0));
    for (const YQPrintFrameView& frame : page.frames) {
        const double half = frame.lineWidth / 2;
        // A hairline rule is thinner than a whole point: it is drawn where it stands.
        QRectF r = frame.frame.height() >= 1 && frame.frame.width() >= 1 ? inward(frame.frame) : frame.frame;
        r = r.adjusted(half, half, -half, -half);
        QPen pen(frame.frameColor);
        pen.setWidthF(frame.lineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (r.height() <= 0)
            painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
        else
            painter.drawRect(r);
    }
}
