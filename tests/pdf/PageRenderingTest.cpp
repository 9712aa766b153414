/*
 * Builds small PDFs in memory, renders their pages and compares sizes and single pixels with
 * values worked out by hand, then puts images through the scaling, turning and encoding functions.
 * The rendering tests mostly share one A4 page with a black square near its top-left corner, so a
 * wrong turn, flip or offset shows as a wrong colour at a known point. Sizes come in pairs, points
 * for the measure on paper and pixels for the bitmap, and the resolution ties them together as
 * pixels / points * 72. Cases that log are run under a capture opened just before the call.
 */
#include "pdf/ImageEncoding.h"
#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QLocale>

using fixtures::pageSpec;

namespace {

// A black square of 100 points whose top-left corner is 50 points from the left and 50 from the
// top of an A4 page.
const std::string squareContent = "0 g 50 692 100 100 re f\n";

// The document handle is local, so the page has to stay usable after it is gone. A document that
// fails to open gives a null page, which callers check before use.
SmartPDFPage::Ptr a4Page(int rotate = 0, const std::string& content = squareContent)
{
    const auto document = SmartPDFDocument::fromData(fixtures::makePdf({pageSpec({0, 0, 595, 842}, content, rotate)}));
    return document ? document->page(0) : nullptr;
}

bool isBlack(const QImage& image, int x, int y)
{
    // The threshold leaves room for smoothing and colour conversion. The points tested lie at
    // least ten pixels from the square's edges at 72 dpi, so none falls on a blended border.
    return qGray(image.pixel(x, y)) < 64;
}

} // namespace

TEST(PageRendering, ImageMeasuresThePageAtTheResolution)
{
    struct Case
    {
        int rotate;
        int dpi;
        QSizeF points;
        QSize pixels;
    };
    // Pixels are points * dpi / 72: 595 * 144 / 72 = 1190. A quarter turn swaps both the point
    // size and the pixel size, a half turn neither.
    const Case cases[] = {
        {0, 144, {595, 842}, {1190, 1684}},
        {90, 144, {842, 595}, {1684, 1190}},
        {180, 72, {595, 842}, {595, 842}},
        {0, 100, {595, 842}, {826, 1169}}, // 826.38 and 1169.44, truncated
    };
    for (const Case& c : cases) {
        const auto page = a4Page(c.rotate);
        ASSERT_TRUE(page);
        const auto image = page->renderImage(c.dpi);
        ASSERT_TRUE(image.ok()) << c.rotate << " " << c.dpi;
        EXPECT_EQ(image->size(), c.points) << c.rotate << " " << c.dpi;
        EXPECT_EQ(QSize(image->pixelsWide(), image->pixelsHigh()), c.pixels) << c.rotate << " " << c.dpi;
        // The truncated bitmap must still report the resolution asked for: 826 / 595 * 72 is
        // 99.95, which has to be rounded to 100, not cut to 99.
        EXPECT_EQ(smartDPI(*image), c.dpi);
    }
}

TEST(PageRendering, ContentStandsWhereThePageShowsIt)
{
    const auto page = a4Page();
    ASSERT_TRUE(page);
    const QImage upright = page->renderImage(72)->pixels();
    // At 72 dpi a pixel is a point, so the square covers 50 to 150 on both axes, counted from the
    // top-left. Drawn upside down it would cover rows 692 to 792 and this point would be white.
    EXPECT_TRUE(isBlack(upright, 100, 100));
    EXPECT_FALSE(isBlack(upright, 200, 100));
    EXPECT_FALSE(isBlack(upright, 100, 200));
    EXPECT_FALSE(isBlack(upright, 500, 800));

    // A quarter turn clockwise carries the top-left corner to the top-right.
    page->setRotation(90);
    const QImage turned = page->renderImage(72)->pixels();
    ASSERT_EQ(turned.size(), QSize(842, 595));
    // The point (x, y) goes to (842 - y, x), so the square's centre moves from (100, 100) to (742,
    // 100). The white check at the old place catches a bitmap whose sides were swapped without
    // turning the content.
    EXPECT_TRUE(isBlack(turned, 842 - 100, 100));
    EXPECT_FALSE(isBlack(turned, 100, 100));

    // A page stored turned and set upright again renders upright.
    const auto stored = a4Page(270);
    ASSERT_TRUE(stored);
    // The angle replaces the stored one. If it were added, 270 + 0 would leave the page turned and
    // the image 842 x 595.
    stored->setRotation(0);
    const QImage back = stored->renderImage(72)->pixels();
    ASSERT_EQ(back.size(), QSize(595, 842));
    EXPECT_TRUE(isBlack(back, 100, 100));
}

TEST(PageRendering, CropBoxKeepsTheMediaBoxFrame)
{
    const auto document =
        SmartPDFDocument::fromData(fixtures::makePdf({pageSpec({0, 0, 595, 842}, squareContent)}, [](QPDF& pdf) {
            // The handle refers to the page object inside the PDF, so replacing a key here changes
            // the page itself and not a copy.
            QPDFObjectHandle page = pdf.getAllPages().front();
            page.replaceKey("/CropBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(20, 20, 500, 800)));
        }));
    ASSERT_TRUE(document);
    const SmartPDFPage::Ptr page = document->page(0);
    const QImage image = page->renderImage(72)->pixels();
    // The bitmap keeps the size of the media box; the crop box alone would give 480 x 780.
    ASSERT_EQ(image.size(), QSize(595, 842));
    EXPECT_TRUE(isBlack(image, 100, 100));
    // This point catches a crop box stretched over the whole bitmap: the square's right edge would
    // then lie at (150 - 20) * 595 / 480 = 161 and cover it.
    EXPECT_FALSE(isBlack(image, 160, 100));
    // Turned, the square goes where it goes on the whole page turned.
    struct Turn
    {
        int rotation;
        QPoint inside;
        QPoint outside;
    };
    // The centre (100, 100) goes to (742, 100), (495, 742) and (100, 495) for the three turns. The
    // outside point is ten pixels beyond the square's edge for 90, and the upright position for
    // the other two.
    for (const Turn& t : {Turn{90, {842 - 100, 100}, {842 - 160, 100}}, Turn{180, {595 - 100, 842 - 100}, {100, 100}},
                          Turn{270, {100, 595 - 100}, {100, 100}}}) {
        page->setRotation(t.rotation);
        const QImage turned = page->renderImage(72)->pixels();
        EXPECT_TRUE(isBlack(turned, t.inside.x(), t.inside.y())) << t.rotation;
        EXPECT_FALSE(isBlack(turned, t.outside.x(), t.outside.y())) << t.rotation;
    }
}

TEST(PageRendering, RefusesBitmapsOfNoOrAbsurdSize)
{
    // A page without area still opens and can be fetched; the refusal comes only when a bitmap is
    // asked for.
    const auto empty = SmartPDFDocument::fromData(fixtures::makePdf({pageSpec({0, 0, 0, 0}, "")}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->page(0)->renderImage(300).error(), SmartPDFPageError::cannotCreateBitmap);
    // 200 inches square at 300 dpi would be 3.6 billion pixels.
    const auto huge = SmartPDFDocument::fromData(fixtures::makePdf({pageSpec({0, 0, 14400, 14400}, squareContent)}));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->page(0)->renderImage(300).error(), SmartPDFPageError::cannotCreateBitmap);
    // The limit concerns the bitmap, not the page: at 10 dpi the same page needs only 2000 x 2000
    // pixels.
    EXPECT_TRUE(huge->page(0)->renderImage(10).ok());
    EXPECT_EQ(SmartPDFPage::makeBitmap(0, 10).error(), SmartPDFPageError::cannotCreateBitmap);
    const auto bitmap = SmartPDFPage::makeBitmap(3, 2);
    ASSERT_TRUE(bitmap.ok());
    // A new QImage has undefined contents, so the bitmap must be filled with white before use. The
    // pixel checked is the last one, bottom right.
    EXPECT_EQ(bitmap->pixel(2, 1), qRgb(255, 255, 255));
}

TEST(PageRendering, ThumbnailHasOnePixelPerPoint)
{
    const auto page = a4Page();
    ASSERT_TRUE(page);
    const Image thumbnail = page->thumbnail72DPI(QSizeF(200, 200));
    // The page is fitted into the box with its proportions kept: 200 / 842 is the smaller factor,
    // and 595 * 0.2375 gives 141 pixels.
    EXPECT_EQ(QSize(thumbnail.pixelsWide(), thumbnail.pixelsHigh()), QSize(141, 200));
    EXPECT_EQ(thumbnail.size(), QSizeF(141, 200));
    EXPECT_EQ(smartDPI(thumbnail), 72);
    // A box without width gives an image with no pixels instead of an error.
    EXPECT_FALSE(page->thumbnail72DPI(QSizeF(0, 10)).hasRepresentation());
}

TEST(ImageEncoding, ResolutionIsPixelsOverPoints)
{
    // Both axes agree here: 1000 / 240 * 72 and 10 / 2.4 * 72 are 300. An image without pixels has
    // nothing to divide and falls back to 72.
    EXPECT_EQ(smartDPI(Image(QImage(1000, 10, QImage::Format_RGB32), QSizeF(240, 2.4))), 300);
    EXPECT_EQ(smartDPI(Image()), 72);
    EXPECT_EQ(smartDPI(Image::fromPixels(QImage(300, 300, QImage::Format_RGB32), 144)), 144);
}

TEST(ImageEncoding, JpegQualityOutsideTheRangeWarnsAndStillEncodes)
{
    QImage pixels(40, 30, QImage::Format_ARGB32);
    pixels.fill(QColor(200, 10, 10, 255));
    const Image image = Image::fromPixels(pixels);
    for (double quality : {0.0, 1.5, -0.2, 0.01, 1.0}) {
        // A fresh capture for each quality keeps the warnings of earlier rounds out of the count.
        testsupport::LogCapture log;
        const auto jpeg = smartDataForJPGRepresentation(image, quality);
        ASSERT_TRUE(jpeg.has_value()) << quality;
        // Zero is outside the range and 1 is inside, so 0.0, 1.5 and -0.2 warn once each, while
        // 0.01 and 1.0 stay silent.
        const bool outside = !(quality > 0 && quality <= 1);
        EXPECT_EQ(log.count(QStringLiteral("Only values between >0 and <=1 allowed, received "), MuraLog::Warning),
                  outside ? 1 : 0)
            << quality;
        const auto decoded = Image::decode(*jpeg);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->pixels().size(), QSize(40, 30));
        // The decoded image hands back the very bytes it was read from; encoding again would cost
        // quality.
        EXPECT_EQ(decoded->jpegData(), *jpeg);
    }
    EXPECT_FALSE(smartDataForJPGRepresentation(Image(), 0.5).has_value());
}

TEST(ImageEncoding, EncodersWriteTheirFormats)
{
    QImage pixels(16, 8, QImage::Format_ARGB32);
    pixels.fill(Qt::transparent);
    pixels.setPixel(3, 2, qRgba(0, 0, 255, 255));
    const Image image = Image::fromPixels(pixels);

    const QByteArray png = smartDataForPNG(image).value();
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).pixel(3, 2), qRgba(0, 0, 255, 255));
    const QByteArray wide = smartCIDataForPNG(image).value();
    // The depth byte follows 8 bytes of signature, 8 of chunk length and type, and 4 each for
    // width and height: offset 24. The source has 8 bits per channel, so 16 shows that this
    // encoder widens them.
    EXPECT_EQ(static_cast<unsigned char>(wide.at(24)), 16); // bit depth in the header
    // JPEG has no transparency: it stands over white.
    const QImage jpeg = QImage::fromData(smartDataForJPGDestination(image, 0.9).value());
    // The transparent pixels are stored as black with zero alpha, so dropping the alpha would give
    // a dark image. The limit of 240 allows for compression loss.
    EXPECT_GT(qGray(jpeg.pixel(12, 6)), 240);
    EXPECT_TRUE(smartCIDataForJPG(image, 0.5).value().startsWith("\xFF\xD8"));
    const QByteArray jp2 = smartDataForJPG2000(image, 0.5).value();
    // Either the JP2 container or a bare codestream will do. The explicit length of 8 matters: the
    // literal begins with a zero byte, so without it the prefix would be empty and match any data.
    EXPECT_TRUE(jp2.startsWith(QByteArray("\x00\x00\x00\x0CjP  ", 8)) || jp2.startsWith("\xFF\x4F\xFF\x51"));
    // Read back through the decoder that embedded scans go through.
    const auto decoded = Image::decode(jp2);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels().size(), QSize(16, 8));
    EXPECT_GT(qBlue(decoded->pixels().pixel(3, 2)), 128);
    for (const auto& none : {smartDataForPNG(Image()), smartCIDataForPNG(Image()), smartDataForJPG2000(Image(), 1)})
        EXPECT_FALSE(none.has_value());
}

TEST(ImageEncoding, QuarterTurns)
{
    QImage pixels(4, 2, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    pixels.setPixel(0, 0, qRgb(0, 0, 0)); // top-left
    // Ten points per pixel, so that a point size carried over can be told from one taken from the
    // pixels.
    const Image image(pixels, QSizeF(40, 20));
    struct Case
    {
        int rotation;
        const char* orientation;
        QSize size;
        QPoint black;
    };
    // Positive angles turn clockwise, and -270 equals 90. A quarter turn takes (x, y) to (1 - y,
    // x), so the black corner lands at (1, 0); three of them take it to (0, 3).
    const Case cases[] = {
        {90, "orientation 6", {2, 4}, {1, 0}},  {-270, "orientation 6", {2, 4}, {1, 0}},
        {180, "orientation 3", {4, 2}, {3, 1}}, {-90, "orientation 8", {2, 4}, {0, 3}},
        {270, "orientation 8", {2, 4}, {0, 3}},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        const Image turned = smartImageWithRotation(image, c.rotation);
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.orientation), MuraLog::Verbose)) << c.rotation;
        ASSERT_EQ(turned.pixels().size(), c.size) << c.rotation;
        // The turned image measures one point per pixel: 2 x 4 after a quarter turn, not 20 x 40.
        EXPECT_EQ(turned.size(), QSizeF(c.size));
        EXPECT_EQ(turned.pixels().pixel(c.black), qRgb(0, 0, 0)) << c.rotation;
    }
    // Angles that are no quarter turn, and full turns, leave both pixels and point size as they
    // were.
    for (int none : {0, 45, 360, -45}) {
        const Image same = smartImageWithRotation(image, none);
        EXPECT_EQ(same.size(), image.size());
        EXPECT_EQ(same.pixels(), image.pixels());
    }
}

TEST(ImageEncoding, PointSizes)
{
    const Image image(QImage(595, 842, QImage::Format_RGB32), QSizeF(595, 842));
    const Image resized = imageToSize(image, QSizeF(100, 50));
    EXPECT_EQ(resized.size(), QSizeF(100, 50));
    // Only the point size changes; the pixels are not resampled, and the proportions are not kept
    // either.
    EXPECT_EQ(resized.pixels().size(), QSize(595, 842));
    {
        testsupport::LogCapture log;
        // Without pixels the requested size is not applied: the result has the invalid default
        // size, and a warning is logged.
        EXPECT_EQ(imageToSize(Image(), QSizeF(1, 1)).size(), QSizeF());
        EXPECT_TRUE(log.contains(QStringLiteral("No representation found"), MuraLog::Warning));
    }
    // 210 x 297 mm is 595.3 x 841.9 points: a factor of 0.9999, taken as 1.
    EXPECT_EQ(imageToMillimeterSize(image, QSizeF(210, 297)).size(), QSizeF(595, 842));
    // The box is 297.64 x 419.53 points. The height gives the smaller factor, 419.53 / 842 =
    // 0.4983, so the width becomes 595 * 0.4983 = 296.46 and stays inside the box.
    const QSizeF half = imageToMillimeterSize(image, QSizeF(105, 148)).size();
    EXPECT_NEAR(half.width(), 296.46, 0.05);
    EXPECT_NEAR(half.height(), 419.53, 0.05);
    // A landscape image is fitted into the box turned the same way.
    const Image landscape(QImage(842, 595, QImage::Format_RGB32), QSizeF(842, 595));
    // The box becomes 419.53 x 297.64 points. Left upright, it would limit the width to 297.64.
    EXPECT_NEAR(imageToMillimeterSize(landscape, QSizeF(105, 148)).size().width(), 419.53, 0.05);
}

TEST(ImageEncoding, ByteCountsForPeople)
{
    // The expected text is built with the system locale too, so the test does not depend on the
    // machine's decimal separator.
    EXPECT_EQ(formattedByteCount(1'500'000),
              QLocale::system().formattedDataSize(1'500'000, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(formattedByteCount(std::nullopt), formattedByteCount(0));
    testsupport::LogCapture log;
    dumpImageInfo(Image::fromPixels(QImage(20, 20, QImage::Format_RGB32), 144), 0.5);
    EXPECT_TRUE(log.contains(QStringLiteral("dpi=144"), MuraLog::Info));
}
