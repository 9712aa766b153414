#include "kit/CGImageRefToNSImageTransformer.h"

#include <QImage>
#include <QPixmap>

QVariant CGImageRefToNSImageTransformer::transformedValue(const QVariant& value) const
{
    if (isNone(value))
        return {};
    if (value.typeId() == QMetaType::QImage) {
        QImage image = value.value<QImage>();
        image.setDevicePixelRatio(1.0);
        return QPixmap::fromImage(image);
    }
    return value;
}
