#include "pdf/ImageEncoding.h"
#include "pdf/ImageOptimization.h"

#include "ModelFixture.h"

#include "support/LogCapture.h"

#include "foundation/UserDefaults.h"

namespace {

using namespace editfixtures;
using testsupport::LogCapture;

// A photograph-like picture: gradients with noise, which JPEG shrinks far below PNG.
QImage noisyPixels(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 27);
            line[x] = qRgb((x * 255 / w + noise) & 255, (y * 255 / h + noise) & 255, (x + y + noise) & 255);
        }
    }
    return image;
}

// A zlib stream, as FlateDecode reads it (Qt's form without its leading length).
QByteArray deflated(const QByteArray& raw)
{
    return qCompress(raw).mid(4);
}

// A page of `size` points drawing the given grey raw images (width, height) full page, the first
// listed first in the resources, and optionally a line of text.
QByteArray imagesPdf(const std::vector<QSize>& images, QSizeF size = QSizeF(595, 842), const std::string& text = {},
                     bool noisy = false)
{
    fixtures::PageRecipe recipe =
        fixtures::pageSpec(QRectF(QPointF(0, 0), size), text.empty() ? "" : fixtures::textAt(72, 700, 12, text));
    recipe.resources = [&](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        int n = 0;
        for (const QSize& s : images) {
            QByteArray raw(static_cast<qsizetype>(s.width()) * s.height(), '\x80');
            quint32 seed = 99;
            if (noisy)
                for (char& sample : raw) {
                    seed = seed * 1664525u + 1013904223u;
                    sample = static_cast<char>(seed >> 24);
                }
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, deflated(raw).toStdString());
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(s.width()));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(s.height()));
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            dict.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
            xobjects.replaceKey("/Im" + std::to_string(++n), image);
        }
        resources.replaceKey("/XObject", xobjects);
    };
    for (size_t i = 1; i <= images.size(); ++i)
        recipe.content += "q " + std::to_string(size.width()) + " 0 0 " + std::to_string(size.height()) + " 0 0 cm /Im"
                          + std::to_string(i) + " Do Q\n";
    return fixtures::makePdf({recipe});
}

SmartFoundPage foundWords(const std::vector<std::pair<QString, QRectF>>& words, QSizeF space)
{
    SmartFoundPage found{SmartFoundSize(space.width(), space.height())};
    QList<SmartFoundItem> items;
    for (const auto& [text, box] : words)
        items.append(SmartFoundItem(text, SmartFoundBox(box, false)));
    found.items = items;
    return found;
}

int imageCount(const SmartPDFPage& page)
{
    int n = 0;
    (void)page.extractImages([&](const ExtractedImage&, const QString&) { ++n; });
    return n;
}

TEST(ImageOptimizationTest, AnImageAboveTheModeIsResampledAndTheSmallerEncodingWins)
{
    const Image image = Image::fromPixels(noisyPixels(600, 300), 300); // 144 x 72 points
    const SmartPDFSqueezeMode mode(144, 50, SmartPDFSqueezeColors::colors, SmartPDFSqueezeMethod::best,
                                   QStringLiteral("medium"), QStringLiteral("Medium"));
    const SmartImageMeta result = optimizeImage(image, &mode);
    EXPECT_EQ(result.image.size(), image.size());
    EXPECT_EQ(result.image.pixelsWide(), 288);
    EXPECT_EQ(result.image.pixelsHigh(), 144);
    const Image resampled = smartImageTransform(image, 144);
    const qint64 png = smartDataForPNG(resampled)->size();
    const qint64 jpg = smartDataForJPGRepresentation(resampled, 0.5)->size();
    EXPECT_EQ(result.count, std::min(png, jpg));
    EXPECT_EQ(result.mode, jpg < png ? SmartImageMetaMode::jpg : SmartImageMetaMode::png);
    EXPECT_EQ(result.mode, SmartImageMetaMode::jpg); // noise is what JPEG is for

    // At or below the mode's resolution the pixels stay and are only encoded again.
    const Image low = Image::fromPixels(noisyPixels(100, 50), 72);
    const SmartImageMeta kept = optimizeImage(low, &mode);
    EXPECT_EQ(kept.image.pixelsWide(), 100);
    EXPECT_LT(kept.count, std::numeric_limits<qint64>::max());

    const SmartImageMeta none = optimizeImage(low, nullptr);
    EXPECT_EQ(none.count, std::numeric_limits<qint64>::max());
    EXPECT_EQ(none.mode, SmartImageMetaMode::undefined);
    EXPECT_EQ(none.image.pixels(), low.pixels());
}

TEST(ImageOptimizationTest, TheOcrImageFollowsTheRecord)
{
    EXPECT_DOUBLE_EQ(ocrPageImageSide(QSizeF(2000, 3000)), 12500);
    EXPECT_NEAR(ocrPageImageSide(QSizeF(300, 400)), 4266.67, 0.01);

    SmartPDFPageMeta withImage;
    withImage.originalImage = Image::fromPixels(noisyPixels(200, 100), 72);
    withImage.rotation = 90;
    const std::optional<Image> turned = smartOCRImage(withImage);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelsWide(), 100);
    EXPECT_EQ(turned->pixelsHigh(), 200);

    SmartPDFPageMeta withPage;
    withPage.originalPage = labelledDocument({QStringLiteral("A")})->page(0); // 612 x 792 points
    withPage.rotation = 90;
    const std::optional<Image> rendered = smartOCRImage(withPage);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(withPage.originalPage->rotation(), 0);
    EXPECT_GT(rendered->pixelsWide(), rendered->pixelsHigh()); // rendered turned
    EXPECT_EQ(rendered->pixelsWide(), static_cast<int>(ocrPageImageSide(QSizeF(612, 792))));

    LogCapture log;
    EXPECT_FALSE(smartOCRImage(SmartPDFPageMeta()));
    EXPECT_TRUE(log.contains(QStringLiteral("No matching original found!")));
}

// A scanned page is recognised on its scan's own pixels; a page of another kind, or a scan too
// coarse or too fine to be taken as it is, at the usual side.
TEST(ImageOptimizationTest, AScannedPageIsRenderedAtItsScansResolution)
{
    struct Case
    {
        const char* what;
        QSize pixels;
        double dpi;
        bool asScanned;
    };
    const Case cases[] = {
        {"a letter page scanned at 200 dpi", {1700, 2200}, 200, true},
        {"a letter page scanned at 300 dpi, turned", {3300, 2550}, 300, true},
        {"a scan at 100 dpi, too coarse to read as it is", {850, 1100}, 100, false},
        {"a fax-like strip at 200 dpi is a page of its own size", {1700, 400}, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage pixels(c.pixels, QImage::Format_Grayscale8);
        pixels.fill(230);
        const SmartPDFPage::Ptr page = SmartPDFPage::fromImage(Image::fromPixels(pixels, c.dpi));
        ASSERT_TRUE(page);
        const double longer = std::max(c.pixels.width(), c.pixels.height());
        const double usual = ocrPageImageSide(page->bounds(PdfDisplayBox::mediaBox).size());
        EXPECT_DOUBLE_EQ(ocrPageImageSide(*page), c.asScanned ? longer : usual);
        const Image rendered = smartOCRPageImage(*page);
        EXPECT_EQ(std::max(rendered.pixelsWide(), rendered.pixelsHigh()), static_cast<int>(ocrPageImageSide(*page)));
    }

    // A page of text and drawings has no scan to follow.
    const SmartPDFPage::Ptr text = labelledDocument({QStringLiteral("A")})->page(0);
    EXPECT_DOUBLE_EQ(ocrPageImageSide(*text), ocrPageImageSide(QSizeF(612, 792)));
    EXPECT_FALSE(text->scanResolution().has_value());
    EXPECT_FALSE(text->extractFoundWords().dpi.has_value());
}

class SqueezeTest : public ModelTest
{
};

TEST_F(SqueezeTest, SqueezingAnImagePageMakesTheDocumentSmaller)
{
    model.undoManager = &undo;
    SmartPDFPageMeta meta;
    model.insert(Image::fromPixels(noisyPixels(1240, 1754), 150), -1, meta);
    const qint64 before = model.dataRepresentation()->size();
    meta = *model.meta(0);
    meta.squeeze = getSqueezeMode(QStringLiteral("strong"));
    model.updateMeta(meta, false);
    const QByteArray after = *model.dataRepresentation();
    EXPECT_LT(after.size(), before / 4);
    EXPECT_EQ(model.page(0)->bounds(PdfDisplayBox::mediaBox).size(), QSizeF(595.2, 841.92));
    EXPECT_TRUE(qpdfCheckPasses(after));
    undo.undo();
    EXPECT_EQ(model.dataRepresentation()->size(), before);
}

TEST_F(SqueezeTest, AnOriginalPageIsRenderedOnlyWhenThatIsSmallerOrItsTextMustBeKept)
{
    const SqueezeModeRef strong = getSqueezeMode(QStringLiteral("strong"));
    // A page of shapes writes smaller than any image of it: the clone is kept.
    SmartPDFPageMeta shapes;
    shapes.originalPage = SmartPDFDocument::fromData(shapesPdf())->page(0);
    shapes.squeeze = strong;
    SmartPDFPage::Ptr kept = model.generatePage(shapes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(imageCount(*kept), 0);

    // A page with a large noisy scan and a line of text becomes an image that carries the text.
    SmartPDFPageMeta scan;
    scan.originalPage =
        SmartPDFDocument::fromData(imagesPdf({QSize(1240, 1754)}, QSizeF(595, 842), "Total 12.50", true))->page(0);
    scan.prepareForInsertion();
    scan.squeeze = strong;
    SmartPDFPage::Ptr squeezed = model.generatePage(scan);
    ASSERT_TRUE(squeezed);
    EXPECT_EQ(imageCount(*squeezed), 1);
    ASSERT_TRUE(squeezed->foundPage);
    ASSERT_TRUE(squeezed->foundPage->items);
    ASSERT_FALSE(squeezed->foundPage->items->isEmpty());
    EXPECT_EQ(squeezed->foundPage->items->at(0).text, QStringLiteral("Total 12.50"));
    SmartPDFDocument written;
    ASSERT_TRUE(written.insertPage(squeezed, 0));
    EXPECT_TRUE(pdftotext(*written.dataRepresentation()).contains(QStringLiteral("Total 12.50")));

    // With recognised text over a page that has text, the image is taken whatever the sizes.
    SmartPDFPageMeta safe;
    safe.originalPage = labelledDocument({QStringLiteral("Total")})->page(0);
    safe.prepareForInsertion();
    safe.foundPage = foundWords({{QStringLiteral("Total"), QRectF(72, 80, 40, 12)}}, QSizeF(612, 792));
    safe.squeeze = strong;
    SmartPDFPage::Ptr image = model.generatePage(safe);
    ASSERT_TRUE(image);
    EXPECT_EQ(imageCount(*image), 1);
    EXPECT_EQ(image->foundPage->items->size(), 1);
}

TEST_F(SqueezeTest, ASidecarPageBecomesItsLargestImage)
{
    loadLabels({QStringLiteral("A")});
    // The large scan is listed first: which image comes last says nothing.
    SmartPDFDocument::Ptr sidecar = SmartPDFDocument::fromData(imagesPdf({QSize(2480, 3508), QSize(1000, 1000)}));
    ASSERT_TRUE(sidecar);
    sidecar->userInfo.insert(QStringLiteral("sidecar"), true);
    const QStringList ids = model.append(*sidecar);
    ASSERT_EQ(ids.size(), 1);
    const SmartPDFPageMeta meta = *model.meta(ids[0]);
    ASSERT_TRUE(meta.originalImage);
    EXPECT_EQ(meta.originalImage->pixelsWide(), 2480);
    EXPECT_EQ(meta.originalImage->size(), QSizeF(595, 841));
    EXPECT_FALSE(meta.originalPage);
    EXPECT_EQ(model.page(1)->bounds(PdfDisplayBox::mediaBox).size(), QSizeF(595, 841));

    // A page whose image makes no page (one pixel is no point wide) takes no place and no id.
    SmartPDFDocument::Ptr tiny = SmartPDFDocument::fromData(imagesPdf({QSize(1, 1)}));
    tiny->userInfo.insert(QStringLiteral("sidecar"), true);
    const int before = model.pdfDoc->pageCount();
    EXPECT_TRUE(model.insert(*tiny, 0).isEmpty());
    EXPECT_EQ(model.pdfDoc->pageCount(), before);

    // Without the tag the page itself goes in.
    sidecar->userInfo.clear();
    model.append(*sidecar);
    EXPECT_EQ(model.page(2), sidecar->page(0));
}

// Recognised words stored in a record become the invisible layer of the written document.
TEST_F(SqueezeTest, RecognisedWordsOfARecordAreWrittenAsTheTextLayer)
{
    model.undoManager = &undo;
    const QByteArray original = shapesPdf();
    ASSERT_TRUE(model.load(original));
    SmartPDFPageMeta meta = *model.meta(0);
    meta.foundPage = foundWords({{QStringLiteral("Rechnung"), QRectF(300, 300, 500, 80)},
                                 {QStringLiteral("4711"), QRectF(850, 300, 220, 80)},
                                 {QStringLiteral("Summe"), QRectF(300, 600, 400, 80)}},
                                QSizeF(2480, 3508));
    model.updateMeta(meta, false);
    const QByteArray written = *model.dataRepresentation();
    const QStringList lines = pdftotext(written).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].simplified(), QStringLiteral("Rechnung 4711"));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Summe"));
    EXPECT_EQ(render(written, 0, 100), render(original, 0, 100));
    EXPECT_TRUE(qpdfCheckPasses(written));
    // Written twice, the words are there once.
    EXPECT_EQ(pdftotext(*model.dataRepresentation()).count(QStringLiteral("Rechnung")), 1);
    undo.undo();
    EXPECT_FALSE(pdftotext(*model.dataRepresentation()).contains(QStringLiteral("Rechnung")));
}

} // namespace

namespace {

// A page in debug mode, or any page while the user default "debug" is on, shows its words.
TEST_F(SqueezeTest, DebugModeWritesTheWordsVisibly)
{
    const QByteArray original = shapesPdf();
    const SmartFoundPage found =
        foundWords({{QStringLiteral("Rechnung"), QRectF(300, 300, 500, 80)}}, QSizeF(2480, 3508));
    auto written = [&](bool pageDebug) {
        SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(original);
        document->page(0)->foundPage = found;
        document->page(0)->debug = pageDebug;
        return *document->dataRepresentation();
    };
    EXPECT_EQ(render(written(false)), render(original));
    EXPECT_NE(render(written(true)), render(original));
    UserDefaults::standard().setValue(QStringLiteral("debug"), true);
    const QByteArray byDefault = written(false);
    UserDefaults::standard().removeObject(QStringLiteral("debug"));
    EXPECT_NE(render(byDefault), render(original));
    EXPECT_TRUE(pdftotext(byDefault).contains(QStringLiteral("Rechnung")));
    EXPECT_TRUE(qpdfCheckPasses(byDefault));
}

} // namespace

namespace {

// Every page's layer uses the one embedded font program of its document.
TEST_F(SqueezeTest, TheLayersOfADocumentShareOneFontProgram)
{
    ASSERT_TRUE(model.load(shapesPdf(3)));
    for (int i = 0; i < 3; ++i) {
        SmartPDFPageMeta meta = *model.meta(i);
        meta.foundPage = foundWords({{QStringLiteral("Seite"), QRectF(100, 100, 200, 40)}}, QSizeF(595, 842));
        model.updateMeta(meta, false);
    }
    const QByteArray written = *model.dataRepresentation();
    EXPECT_EQ(pdftotext(written).count(QStringLiteral("Seite")), 3);
    QPDF pdf;
    readFromMemory(pdf, written);
    int programs = 0;
    for (QPDFObjectHandle object : pdf.getAllObjects())
        if (object.isStream() && object.getDict().hasKey("/Length1"))
            ++programs;
    EXPECT_EQ(programs, 1);
    EXPECT_TRUE(qpdfCheckPasses(written));
}

} // namespace
