#pragma once

#include <QColor>
#include <QRectF>

// A stroked rectangle on a page (rules under rows, boxes), in page coordinates.
struct YQPrintFrameView
{
    QRectF frame;
    QColor frameColor = Qt::black;
    double lineWidth = 1;
};
