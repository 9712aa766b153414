#pragma once

#include <QImage>
#include <QPixmap>

namespace testimages {

// A 16 x 16 mark at `ratio`: a half-transparent square in the middle, transparent around it.
inline QPixmap mark(qreal ratio)
{
    QImage image(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 4 * ratio; y < 12 * ratio; ++y)
        for (int x = 4 * ratio; x < 12 * ratio; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 0, 128));
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

} // namespace testimages
