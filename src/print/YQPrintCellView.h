#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

// One cell of a printed row (or a free text on a page): a text in a font, or an image, in a frame
// of its row's (or page's) coordinates.
struct YQPrintCellView
{
    QRectF frame;
    QString text;
    QFont font;
    QColor color = Qt::black;
    int alignment = 0; // YQPrintColumn::Alignment
    QImage image;      // an image cell when not null

    static YQPrintCellView cellViewWithFrame(const QRectF& frame, const QString& text, const QFont& font,
                                             int alignment = 0)
    {
        YQPrintCellView cell;
        cell.frame = frame;
        cell.text = text;
        cell.font = font;
        cell.alignment = alignment;
        return cell;
    }
};
