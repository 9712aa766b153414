#include "kit/CGImageRefToNSImageTransformer.h"

#include "foundation/ValueTransformerRegistry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace {

// A 16 x 16 mark at `ratio`: an opaque disc-free square in the middle, transparent around it.
QPixmap mark(qreal ratio)
{
    QImage image(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 4 * ratio; y < 12 * ratio; ++y)
        for (int x = 4 * ratio; x < 12 * ratio; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 0, 128));
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

} // namespace

TEST(CGImageRefToNSImageTransformer, ImagesBecomePixmapsOfTheirPixelSize)
{
    const auto transformer =
        ValueTransformerRegistry::transformerForName(QStringLiteral("CGImageRefToNSImageTransformer"));
    ASSERT_TRUE(transformer);
    EXPECT_FALSE(transformer->allowsReverseTransformation());
    EXPECT_FALSE(transformer->transformedValue(QVariant()).isValid());
    QImage image(40, 20, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    const QVariant pixmap = transformer->transformedValue(image);
    ASSERT_EQ(pixmap.typeId(), QMetaType::QPixmap);
    EXPECT_EQ(pixmap.value<QPixmap>().deviceIndependentSize(), QSizeF(40, 20));
    const QPixmap own = mark(1);
    EXPECT_EQ(transformer->transformedValue(own).value<QPixmap>().cacheKey(), own.cacheKey());
}
