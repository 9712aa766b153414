#pragma once

#include <QColor>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

// Drawing of images as the lists and controls need it. Sizes are in device-independent pixels;
// pixmaps of any device pixel ratio draw sharp at their own resolution.

// The rectangle an image of `imageSize` takes when drawn proportionally into `target`: fitted,
// not enlarged beyond its own size unless `scale`, centred, and made integral (origin down, far
// edges up).
QRectF proportionalRect(const QRectF& target, QSizeF imageSize, bool scale);
void drawProportionalInRect(QPainter& painter, const QPixmap& image, const QRectF& target, bool scale = false,
                            QPainter::CompositionMode operation = QPainter::CompositionMode_SourceOver);

// One piece of a three-part strip: the part of the image and where it goes.
struct StripPart
{
    QRectF source;
    QRectF target;
};
// The pieces of a strip `target` wide drawn from an image of `imageSize`: the ends `offset` wide
// as they are, the middle part repeated (never stretched) and cut to fit.
QList<StripPart> tiledParts(const QRectF& target, QSizeF imageSize, float offset);
void drawTiledInRect(QPainter& painter, const QPixmap& image, const QRectF& target, float offset = 12.0f);

// The image drawn at `alpha` (0 to 1).
QPixmap imageWithAlpha(const QPixmap& image, double alpha);
// The image in `color` wherever it is opaque, with its own alpha. Images with a name are tinted
// once per colour and size and then served from YQColorImageCache.
QPixmap imageWithColor(const QPixmap& image, const QColor& color, const QString& name = {});

// "#rrggbbaa" of the colour's RGB components, each times 255 and cut to a whole number.
QString colorKey(const QColor& color);
