#include "OcrTestMain.h"
#include "ScanImages.h"

#include "foundation/Executor.h"
#include "import/ocr/PageImageMaker.h"
#include "import/ocr/SearchablePDF.h"

#include "pdf/ImageOptimization.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <leptonica/allheaders.h>

#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A scanned A4 page at 300 dpi showing `words` on one line near the top.
QImage scan(const QString& words)
{
    QImage page = scanimages::blankPage();
    scanimages::drawLine(page, words, 72, 100, {}, 16);
    return page;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An image-only PDF: one page per scan, as a scanner's PDF has them.
QByteArray scannedPdf(const QList<QImage>& scans)
{
    SmartPDFDocumentManagerGeneric model;
    for (const QImage& image : scans)
        model.insert(Image::fromPixels(image, 300), -1, SmartPDFPageMeta());
    return model.data(false).value_or(QByteArray());
}

// The text layer of each page.
QStringList pageTexts(const QByteArray& pdf)
{
    QStringList texts;
    SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(pdf);
    for (int i = 0; document && i < document->pageCount(); ++i)
        texts.append(document->page(i)->string().value_or(QString()).simplified());
    return texts;
}

// Page i drawn at 100 dpi, text layer and all.
QImage rendering(const QByteArray& pdf, int i)
{
    SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(pdf);
    if (!document || !document->page(i))
        return {};
    auto image = document->page(i)->renderImage(100);
    return image ? image->pixels().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Counts its calls and answers with one word; the hook runs first.
class CountingRecognizer : public PageRecognizer
{
public:
    std::atomic<int> calls{0};
    std::function<void()> hook;
    bool perform(const Image&, const zqVisionOCR::Completion& completion, const std::atomic<bool>*) override
    {
        ++calls;
        if (hook)
            hook();
        SmartFoundPage page(SmartFoundSize(595, 842));
        page.items = QList<SmartFoundItem>{
            SmartFoundItem(QStringLiteral("word"), SmartFoundBox(QRectF(72, 72, 100, 20), false))};
        completion(page, std::nullopt);
        // The platform's recogniser may call its completion a second time, with an error.
        completion(std::nullopt, zqVisionOCR::engineError(zqVisionOCR::RecognitionFailed));
        return true;
    }
};

// Does not return until the test lets it.
class HangingRecognizer : public PageRecognizer
{
public:
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool perform(const Image&, const zqVisionOCR::Completion&, const std::atomic<bool>*) override
    {
        released.wait();
        return true;
    }
};

} // namespace

TEST(OcrSearchablePDFTest, AScannedImageBecomesAOnePagePdfWithItsWordsAndLooksAsBefore)
{
    const QImage image = scan(QStringLiteral("Rechnung Nummer 4711"));
    const std::optional<QByteArray> pdf = makeSearchablePDF(pngOf(image), QStringLiteral("public.png"));
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(pageTexts(*pdf), QStringList{QStringLiteral("Rechnung Nummer 4711")});
    SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(*pdf);
    ASSERT_TRUE(document);
    EXPECT_NEAR(document->page(0)->bounds(PdfDisplayBox::mediaBox).width(), 595, 0.5);
    // Read back, its words are those of a scan, which tells the reader they were recognised.
    const SmartFoundPage found = document->page(0)->extractFoundWords();
    EXPECT_FALSE(found.items.value_or(QList<SmartFoundItem>()).isEmpty());
    ASSERT_TRUE(found.dpi.has_value());
    EXPECT_NEAR(*found.dpi, 300, 1);
    // The text layer is invisible: the page draws exactly as a page of the same image without it.
    SmartPDFDocumentManagerGeneric withoutText;
    withoutText.insert(*Image::decode(pngOf(image)), -1, SmartPDFPageMeta());
    EXPECT_EQ(rendering(*pdf, 0), rendering(withoutText.data(false).value_or(QByteArray()), 0));
}

TEST(OcrSearchablePDFTest, OnlyTheFirstThreePagesOfALongerDocumentAreRecognised)
{
    const QStringList words{QStringLiteral("Erste"), QStringLiteral("Zweite"), QStringLiteral("Dritte"),
                            QStringLiteral("Vierte"), QStringLiteral("Fuenfte")};
    QList<QImage> scans;
    for (const QString& word : words)
        scans.append(scan(word));
    const QByteArray original = scannedPdf(scans);
    RecognitionProgress progress;
    const std::optional<QByteArray> pdf = makeSearchablePDF(original, QStringLiteral("com.adobe.pdf"), &progress);
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(pageTexts(*pdf), (QStringList{words[0], words[1], words[2], QString(), QString()}));
    EXPECT_EQ(progress.totalUnitCount(), 500);
    EXPECT_EQ(progress.completedUnitCount(), 300);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rendering(*pdf, i), rendering(original, i)) << "page " << i + 1;
}

TEST(OcrSearchablePDFTest, APageTurnedInTheModelIsReadUprightAndItsTextTurnsWithIt)
{
    // The scan lies on its side: turned by 90 degrees clockwise in the model it reads upright.
    const QImage upright = scan(QStringLiteral("Lieferschein"));
    const QImage sideways = upright.transformed(QTransform().rotate(-90));
    SmartPDFDocumentManagerGeneric model;
    SmartPDFPageMeta record;
    record.rotation = 90;
    model.insert(Image::fromPixels(sideways, 300), -1, record);
    RecognitionProgress progress;
    ASSERT_TRUE(SearchablePDFMaker().recognizePages(model, progress));
    const SmartPDFPageMeta& result = model.pagesMeta.at(0);
    EXPECT_EQ(result.textRotation, 90);
    ASSERT_TRUE(result.foundPage.has_value());
    const QList<SmartFoundItem> items = result.foundPage->items.value_or(QList<SmartFoundItem>());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].text, QStringLiteral("Lieferschein"));
    EXPECT_EQ(pageTexts(model.data(false).value_or(QByteArray())), QStringList{QStringLiteral("Lieferschein")});
}

TEST(OcrSearchablePDFTest, APageImageMadeOnAnotherThreadIsTheImageOfItsRecord)
{
    // Upright content that shows every turn: a line of text at the top of a portrait page.
    const QImage upright = scan(QStringLiteral("Gutschrift"));
    SmartPDFDocumentManagerGeneric stored;
    stored.insert(Image::fromPixels(upright, 300), -1, SmartPDFPageMeta());
    stored.insert(Image::fromPixels(upright.transformed(QTransform().rotate(-90)), 300), -1, SmartPDFPageMeta());
    stored.rotate(1, false); // stored on its side and shown turned by the file's rotation
    SmartPDFDocumentManagerGeneric model;
    ASSERT_TRUE(model.load(stored.data(false).value_or(QByteArray())));
    model.insert(Image::fromPixels(upright, 300), -1, SmartPDFPageMeta());

    struct Case
    {
        const char* what;
        size_t record;
        int turn; // the record's rotation in the model
    };
    for (const Case& c :
         {Case{"a page of a file", 0, 0}, Case{"a page of a file turned in the model", 0, 270},
          Case{"a page turned in its file and in the model", 1, 90}, Case{"an image turned in the model", 2, 90}}) {
        SmartPDFPageMeta record = model.pagesMeta.at(c.record);
        record.rotation = c.turn;
        const int pageRotation = record.originalPage ? record.originalPage->rotation() : 0;
        const std::optional<Image> expected = smartOCRImage(record);
        ASSERT_TRUE(expected.has_value()) << c.what;
        const std::optional<PageImageMaker> maker = PageImageMaker::forRecord(record);
        ASSERT_TRUE(maker.has_value()) << c.what;
        Image made;
        std::thread([&] { made = maker->make(); }).join();
        EXPECT_EQ(made.size(), expected->size()) << c.what;
        EXPECT_EQ(made.pixels().hasAlphaChannel(), expected->pixels().hasAlphaChannel()) << c.what;
        EXPECT_EQ(made.pixels().isGrayscale(), expected->pixels().isGrayscale()) << c.what;
        EXPECT_EQ(made.pixels().convertToFormat(QImage::Format_RGB32),
                  expected->pixels().convertToFormat(QImage::Format_RGB32))
            << c.what;
        if (record.originalPage) {
            EXPECT_EQ(record.originalPage->rotation(), pageRotation) << c.what;
        }
    }
    EXPECT_FALSE(PageImageMaker::forRecord(SmartPDFPageMeta()).has_value());
}

TEST(OcrSearchablePDFTest, APageRotatedInItsFileGetsTheTextRotationOfItsSourcePage)
{
    // A scanner's PDF whose page is stored on its side and shown turned by /Rotate 90.
    SmartPDFDocumentManagerGeneric stored;
    stored.insert(Image::fromPixels(scan(QStringLiteral("Quittung")).transformed(QTransform().rotate(-90)), 300), -1,
                  SmartPDFPageMeta());
    stored.rotate(0, false);
    const QByteArray original = stored.data(false).value_or(QByteArray());

    SmartPDFDocumentManagerGeneric model;
    ASSERT_TRUE(model.load(original));
    ASSERT_EQ(model.pagesMeta.at(0).originalPageRotation, 90);
    RecognitionProgress progress;
    ASSERT_TRUE(SearchablePDFMaker().recognizePages(model, progress));
    EXPECT_EQ(model.pagesMeta.at(0).textRotation, 90);
    EXPECT_EQ(pageTexts(model.data(false).value_or(QByteArray())), QStringList{QStringLiteral("Quittung")});
}

TEST(OcrSearchablePDFTest, ABlankPageIsStillReplacedWithAnEmptyWordList)
{
    SmartPDFDocumentManagerGeneric model;
    model.insert(Image::fromPixels(scanimages::blankPage(), 300), -1, SmartPDFPageMeta());
    const SmartPDFPage::Ptr before = model.page(0);
    RecognitionProgress progress;
    ASSERT_TRUE(SearchablePDFMaker().recognizePages(model, progress));
    EXPECT_NE(model.page(0), before);
    ASSERT_TRUE(model.pagesMeta.at(0).foundPage.has_value());
    ASSERT_TRUE(model.pagesMeta.at(0).foundPage->items.has_value());
    EXPECT_TRUE(model.pagesMeta.at(0).foundPage->items->isEmpty());
    EXPECT_EQ(progress.completedUnitCount(), 100);
}

TEST(OcrSearchablePDFTest, WhatIsNoPdfOrImageGivesNothing)
{
    const QByteArray pdf = scannedPdf({scan(QStringLiteral("Beleg"))});
    struct Case
    {
        const char* why;
        QByteArray data;
        QString uti;
    };
    const QList<Case> cases{
        {"plain text", QByteArrayLiteral("Rechnung"), QStringLiteral("public.plain-text")},
        {"a type nobody knows", pdf, QStringLiteral("org.example.unknown")},
        {"bytes that are no PDF", QByteArrayLiteral("%PDF-1.7 broken"), QStringLiteral("com.adobe.pdf")},
        {"bytes that are no image", QByteArrayLiteral("not a picture"), QStringLiteral("public.png")},
        {"no bytes", QByteArray(), QStringLiteral("public.jpeg")},
    };
    auto recognizer = std::make_shared<CountingRecognizer>();
    SearchablePDFMaker maker;
    maker.setRecognizer(recognizer);
    for (const Case& c : cases)
        EXPECT_FALSE(maker.make(c.data, c.uti).has_value()) << c.why;
    EXPECT_EQ(recognizer->calls, 0);
}

TEST(OcrSearchablePDFTest, ACancelledProgressGivesNothingAndRecognisesNothing)
{
    auto recognizer = std::make_shared<CountingRecognizer>();
    SearchablePDFMaker maker;
    maker.setRecognizer(recognizer);
    RecognitionProgress progress;
    progress.cancel();
    EXPECT_FALSE(maker.make(scannedPdf({scan(QStringLiteral("Beleg"))}), QStringLiteral("com.adobe.pdf"), &progress));
    Executor::recognition().waitForDone();
    EXPECT_EQ(recognizer->calls, 0);
}

TEST(OcrSearchablePDFTest, ACancelDuringTheFirstPageStopsBeforeTheNext)
{
    Executor onePage(QStringLiteral("one page"), 1); // one page at a time: the later pages still wait
    auto recognizer = std::make_shared<CountingRecognizer>();
    RecognitionProgress progress;
    recognizer->hook = [&] { progress.cancel(); };
    SearchablePDFMaker maker;
    maker.setRecognizer(recognizer);
    maker.setPool(&onePage);
    const QByteArray pdf =
        scannedPdf({scan(QStringLiteral("Eins")), scan(QStringLiteral("Zwei")), scan(QStringLiteral("Drei"))});
    EXPECT_FALSE(maker.make(pdf, QStringLiteral("com.adobe.pdf"), &progress).has_value());
    onePage.waitForDone();
    EXPECT_EQ(recognizer->calls, 1);
    EXPECT_EQ(progress.completedUnitCount(), 0);
}

TEST(OcrSearchablePDFTest, ACompletionCalledTwiceKeepsTheFirstAnswer)
{
    SearchablePDFMaker maker;
    maker.setRecognizer(std::make_shared<CountingRecognizer>());
    const std::optional<QByteArray> pdf = maker.make(pngOf(scanimages::blankPage()), QStringLiteral("public.png"));
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(pageTexts(*pdf), QStringList{QStringLiteral("word")});
}

TEST(OcrSearchablePDFTest, ARecognitionThatNeverAnswersCostsItsWordsButNotTheImport)
{
    auto recognizer = std::make_shared<HangingRecognizer>();
    Executor pool(QStringLiteral("pages"));
    SearchablePDFMaker maker;
    maker.setRecognizer(recognizer);
    maker.setPool(&pool);
    maker.setTimeLimit(50ms);
    const std::optional<QByteArray> pdf =
        maker.make(pngOf(scan(QStringLiteral("Beleg"))), QStringLiteral("public.png"));
    recognizer->release.set_value();
    pool.waitForDone();
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(pageTexts(*pdf), QStringList{QString()});
}

TEST(OcrSearchablePDFTest, EveryPageOfAMultiPageTiffBecomesAPage)
{
    PIXA* pages = pixaCreate(2);
    for (const QString& word : {QStringLiteral("Telefax"), QStringLiteral("Anlage")}) {
        const QImage grey = scan(word).convertToFormat(QImage::Format_Grayscale8);
        PIX* pix = pixCreate(grey.width(), grey.height(), 8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                pixSetPixel(pix, x, y, grey.constScanLine(y)[x]);
        pixSetResolution(pix, 300, 300);
        pixaAddPix(pages, pix, L_INSERT);
    }
    l_uint8* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(pixaWriteMemMultipageTiff(&data, &size, pages), 0);
    pixaDestroy(&pages);
    const QByteArray tiff(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    lept_free(data);

    const std::optional<QByteArray> pdf = makeSearchablePDF(tiff, QStringLiteral("public.tiff"));
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(pageTexts(*pdf), (QStringList{QStringLiteral("Telefax"), QStringLiteral("Anlage")}));
    EXPECT_NEAR(SmartPDFDocument::fromData(*pdf)->page(0)->bounds(PdfDisplayBox::mediaBox).width(), 595, 0.5);
}
