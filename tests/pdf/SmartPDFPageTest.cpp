#include "pdf/ImageEncoding.h"
#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"

#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <numbers>

TEST(SmartPDFPage, CloneIsANewPageWithTheFieldsButNoId)
{
    const auto document = SmartPDFDocument::fromData(fixtures::textPdf({"original text"}));
    ASSERT_TRUE(document);
    const SmartPDFPage::Ptr page = document->page(0);
    page->id = QStringLiteral("ID-1");
    page->debug = true;
    page->textRotation = 270;
    page->setRotation(90);
    SmartFoundPage found(SmartFoundSize(10, 10));
    found.items = QList<SmartFoundItem>{SmartFoundItem(QStringLiteral("w"), SmartFoundBox(QRectF(1, 1, 2, 2), false))};
    page->foundPage = found;

    const SmartPDFPage::Ptr clone = page->clone();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone, page);
    EXPECT_FALSE(clone->id.has_value());
    EXPECT_TRUE(clone->debug);
    EXPECT_EQ(clone->textRotation, 270);
    EXPECT_EQ(clone->foundPage, found);
    EXPECT_EQ(clone->rotation(), 90);
    EXPECT_EQ(clone->string(), QStringLiteral("original text"));
    EXPECT_NE(clone->source(), page->source());

    const auto single = page->makeDocument();
    ASSERT_EQ(single->pageCount(), 1);
    EXPECT_EQ(single->page(0), page);
    const auto own = SmartPDFDocument::fromData(page->dataRepresentation().value());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->pageCount(), 1);
    EXPECT_EQ(own->page(0)->rotation(), 90);
}

TEST(SmartPDFPage, PageFromAnImageShowsItAtItsSize)
{
    QImage pixels(30, 20, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 15; ++x)
            pixels.setPixel(x, y, qRgb(0, 0, 0));       // the top-left quarter is black
    const Image image = Image::fromPixels(pixels, 144); // 15 x 10 points

    const auto page = SmartPDFPage::fromImage(image);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->bounds(PdfDisplayBox::mediaBox), QRectF(0, 0, 15, 10));
    EXPECT_FALSE(page->string().has_value());
    const QImage rendered = page->renderImage(144)->pixels();
    ASSERT_EQ(rendered.size(), QSize(30, 20));
    EXPECT_LT(qGray(rendered.pixel(3, 3)), 40);
    EXPECT_GT(qGray(rendered.pixel(25, 15)), 215);
    // Lossless: the embedded samples are the pixels.
    const QList<Image> embedded = page->extractEmbeddedImages();
    ASSERT_EQ(embedded.size(), 1);
    EXPECT_EQ(embedded.first().pixels().convertToFormat(QImage::Format_RGB32), pixels);

    // JPEG bytes go in as they are.
    const QByteArray jpeg = smartDataForJPGRepresentation(image, 0.5).value();
    const auto decoded = Image::decode(jpeg);
    ASSERT_TRUE(decoded.has_value());
    const auto jpegPage = SmartPDFPage::fromImage(*decoded);
    ASSERT_TRUE(jpegPage);
    {
        const auto lock = jpegPage->source()->lock();
        QPDFObjectHandle xobject =
            jpegPage->source()->pageObject(0).getKey("/Resources").getKey("/XObject").getKey("/Im0");
        const auto raw = xobject.getRawStreamData();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), static_cast<qsizetype>(raw->getSize())),
                  jpeg);
        EXPECT_EQ(xobject.getDict().getKey("/Filter").getName(), "/DCTDecode");
    }
    EXPECT_EQ(jpegPage->renderImage(72)->pixels().size(), decoded->pixels().size());

    const auto lossy = SmartPDFPage::fromImage(image, PageImageOptions{0.3});
    ASSERT_TRUE(lossy);
    EXPECT_LT(lossy->source()->bytes().size(), page->source()->bytes().size() + 4096);

    EXPECT_FALSE(SmartPDFPage::fromImage(Image()));
    EXPECT_FALSE(SmartPDFPage::fromImage(Image(pixels, QSizeF(0, 10))));
}

TEST(SmartPDFPage, TextRotationTransform)
{
    const QRectF bounds(0, 0, 200, 100);
    for (int none : {0, 360, -720})
        EXPECT_FALSE(SmartPDFPage::textRotationTransform(none, bounds).has_value()) << none;

    struct Case
    {
        int rotation;
        double degrees;
        bool scaled;
    };
    for (const Case c : {Case{180, 180, false}, Case{-180, -180, false}, Case{90, 90, true}, Case{270, 270, true},
                         Case{-90, -90, true}, Case{450, 90, true}}) {
        const auto t = SmartPDFPage::textRotationTransform(c.rotation, bounds);
        ASSERT_TRUE(t.has_value()) << c.rotation;
        // The centre stays where it is.
        EXPECT_NEAR(t->map(bounds.center()).x(), 100, 1e-9) << c.rotation;
        EXPECT_NEAR(t->map(bounds.center()).y(), 50, 1e-9) << c.rotation;
        QTransform expected;
        expected.translate(100, 50);
        expected.rotate(c.degrees);
        if (c.scaled)
            expected.scale(2.0, 0.5);
        expected.translate(-100, -50);
        EXPECT_TRUE(qFuzzyCompare(*t, expected)) << c.rotation;
    }
}

TEST(SmartPDFPage, DebugDefaultSwitchesDebugOnForGood)
{
    const auto document = SmartPDFDocument::fromData(fixtures::textPdf({"x"}));
    ASSERT_TRUE(document);
    const SmartPDFPage::Ptr page = document->page(0);
    QImage canvas(612, 792, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    QPainter painter(&canvas);
    page->draw(painter, 36);
    EXPECT_FALSE(page->debug);
    // The page content is drawn (white over the red canvas).
    EXPECT_EQ(canvas.pixel(300, 700), qRgb(255, 255, 255));

    UserDefaults::standard().setValue(QStringLiteral("debug"), true);
    page->draw(painter, 36);
    EXPECT_TRUE(page->debug);
    UserDefaults::standard().setValue(QStringLiteral("debug"), false);
    page->draw(painter, 36);
    EXPECT_TRUE(page->debug);
    UserDefaults::standard().removeObject(QStringLiteral("debug"));
}

TEST(SmartPDFPage, AnnotationsTravelWithThePage)
{
    const auto annotated = SmartPDFDocument::fromData(fixtures::makePdf({fixtures::PageRecipe{}}, [](QPDF& pdf) {
        QPDFObjectHandle page = pdf.getAllPages().front();
        QPDFObjectHandle note = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (first) >>"));
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({note}));
    }));
    const auto plain = SmartPDFDocument::fromData(fixtures::textPdf({"plain"}));
    ASSERT_TRUE(annotated && plain);
    ASSERT_EQ(annotated->page(0)->annotations().size(), 1);
    EXPECT_TRUE(plain->page(0)->annotations().isEmpty());

    // An annotation of one page added to a page of another file.
    plain->page(0)->addAnnotation(annotated->page(0)->annotations().first());
    const auto written = SmartPDFDocument::fromData(plain->dataRepresentation().value());
    ASSERT_TRUE(written);
    const QList<PdfAnnotation> annotations = written->page(0)->annotations();
    ASSERT_EQ(annotations.size(), 1);
    QPDFObjectHandle object = annotations.first().object;
    EXPECT_EQ(object.getKey("/Contents").getUTF8Value(), "first");
    EXPECT_EQ(written->page(0)->string(), QStringLiteral("plain"));
}
