#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The words recognised on one page image: each word with its box in the image's points (origin at
// the top left, y growing downwards) and the confidence of its line.
struct RecognizedItem
{
    QString text;
    QRectF box;
    double confidence = 0; // 0 to 1
};

struct RecognizedPage
{
    QSizeF size; // the image's size in points
    QList<RecognizedItem> items;
};
