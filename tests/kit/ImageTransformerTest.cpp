#include "kit/CGImageRefToNSImageTransformer.h"

#include "TestImages.h"

#include "foundation/ValueTransformerRegistry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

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
    const QPixmap own = testimages::mark(1);
    EXPECT_EQ(transformer->transformedValue(own).value<QPixmap>().cacheKey(), own.cacheKey());
}
