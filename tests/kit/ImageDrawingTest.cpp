#include "kit/ImageDrawing.h"

#include "TestImages.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(ImageDrawing, ProportionalRectFitsCentresAndNeverEnlarges)
{
    // 100 x 50 into 50 x 50: (0, 12.5) to (50, 37.5), made integral outwards.
    EXPECT_EQ(proportionalRect({0, 0, 50, 50}, {100, 50}, false), QRectF(0, 12, 50, 26));
    // Into 400 x 400 without scaling: its own size, centred.
    EXPECT_EQ(proportionalRect({0, 0, 400, 400}, {100, 50}, false), QRectF(150, 175, 100, 50));
    // With scaling: as large as fits.
    EXPECT_EQ(proportionalRect({0, 0, 400, 400}, {100, 50}, true), QRectF(0, 100, 400, 200));
    // A tall image in a wide rectangle.
    EXPECT_EQ(proportionalRect({10, 10, 100, 50}, {20, 40}, true), QRectF(47, 10, 26, 50));
}

TEST(ImageDrawing, StripEndsStayAndTheMiddleRepeats)
{
    // 30 wide with ends of 12, drawn 100 wide: the 6-wide middle twelve times, then a rest of 4.
    const auto parts = tiledParts({0, 0, 100, 10}, {30, 10}, 12);
    ASSERT_EQ(parts.size(), 1 + 12 + 1 + 1);
    EXPECT_EQ(parts.first().target, QRectF(0, 0, 12, 10));
    EXPECT_EQ(parts[1].source, QRectF(12, 0, 6, 10));
    EXPECT_EQ(parts[12].target, QRectF(78, 0, 6, 10));
    EXPECT_EQ(parts[13].target, QRectF(84, 0, 4, 10));
    EXPECT_EQ(parts[13].source, QRectF(12, 0, 4, 10));
    EXPECT_EQ(parts.last().source, QRectF(18, 0, 12, 10));
    EXPECT_EQ(parts.last().target, QRectF(88, 0, 12, 10));
}

TEST(ImageDrawing, ColorKeysCutTheirComponents)
{
    EXPECT_EQ(colorKey(QColor::fromRgbF(1, 0, 0, 1)), QStringLiteral("#ff0000ff"));
    EXPECT_EQ(colorKey(QColor::fromRgbF(0.5, 0.25, 1.0, 1.0)), QStringLiteral("#7f3fffff"));
    EXPECT_EQ(colorKey(QColor(Qt::transparent)), QStringLiteral("#00000000"));
}

TEST(ImageDrawing, TintKeepsTheShapeAndIsCachedByName)
{
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap tinted = imageWithColor(testimages::mark(ratio), Qt::red);
        EXPECT_EQ(tinted.devicePixelRatio(), ratio);
        const QImage image = tinted.toImage();
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        const QColor inside = image.pixelColor(int(8 * ratio), int(8 * ratio));
        EXPECT_NEAR(inside.alpha(), 128, 1);
        EXPECT_EQ(inside.red(), 255);
        EXPECT_EQ(inside.green(), 0);
    }
    const QPixmap icon = testimages::mark(1);
    const QPixmap first = imageWithColor(icon, Qt::white, QStringLiteral("ListStar"));
    EXPECT_EQ(imageWithColor(icon, Qt::white, QStringLiteral("ListStar")).cacheKey(), first.cacheKey());
    EXPECT_NE(imageWithColor(icon, Qt::blue, QStringLiteral("ListStar")).cacheKey(), first.cacheKey());
    EXPECT_NE(imageWithColor(icon, Qt::white).cacheKey(), imageWithColor(icon, Qt::white).cacheKey());

    const QImage faded = imageWithAlpha(icon, 0.5).toImage();
    EXPECT_NEAR(faded.pixelColor(8, 8).alpha(), 64, 1);
}
