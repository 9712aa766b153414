#include "pdf/TextLayerPlan.h"
#include "pdf/TextLayerWriter.h"

#include "EditFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace editfixtures;

TextLayerItem word(const char* text, double x, double y, double w, double h)
{
    return TextLayerItem{QString::fromUtf8(text), x, y, w, h};
}

TEST(TextLayerPlanTest, BoxesAreScaledToThePageAndFlippedUpward)
{
    const TextLayerPlan plan =
        TextLayerPlan::make(QSizeF(1000, 2000), {word("Total", 100, 100, 200, 50)}, QSizeF(500, 1000));
    ASSERT_EQ(plan.words.size(), 1u);
    EXPECT_EQ(plan.words[0].rect, QRectF(50, 925, 100, 25));
    EXPECT_EQ(plan.words[0].text, QStringLiteral("Total"));
}

TEST(TextLayerPlanTest, UnusableItemsAreSkippedAndNeverDividedBy)
{
    const double inf = std::numeric_limits<double>::infinity();
    TextLayerItem noText{std::nullopt, 1, 1, 10, 10};
    TextLayerItem noHeight{QStringLiteral("a"), 1, 1, 10, std::nullopt};
    const std::vector<TextLayerItem> items{noText,
                                           noHeight,
                                           word("  ", 1, 1, 10, 10),
                                           word("zero-wide", 1, 1, 0, 10),
                                           word("zero-high", 1, 1, 10, 0),
                                           word("endless", 1, 1, inf, 10),
                                           word("kept", 1, 1, 10, 10)};
    const TextLayerPlan plan = TextLayerPlan::make(QSizeF(100, 100), items, QSizeF(100, 100));
    ASSERT_EQ(plan.words.size(), 1u);
    EXPECT_EQ(plan.words[0].text, QStringLiteral("kept"));

    // A found space or a page box without extent draws no layer at all.
    for (QSizeF found : {QSizeF(0, 100), QSizeF(100, 0)})
        EXPECT_TRUE(TextLayerPlan::make(found, items, QSizeF(100, 100)).words.empty());
    EXPECT_TRUE(TextLayerPlan::make(QSizeF(100, 100), items, QSizeF(0, 100)).words.empty());
}

TEST(TextLayerPlanTest, DebugTintsAlternateAndGrowMoreOpaqueOnlyForDrawnWords)
{
    const TextLayerPlan plan = TextLayerPlan::make(
        QSizeF(100, 100), {word("a", 0, 0, 5, 5), word("  ", 0, 0, 5, 5), word("b", 0, 0, 5, 5), word("c", 0, 0, 5, 5)},
        QSizeF(100, 100), true);
    ASSERT_EQ(plan.words.size(), 3u);
    const double step = 0.8 / 4; // the step counts every item of the list
    EXPECT_EQ(plan.words[0].fill, QColor::fromRgbF(0, 1, 0));
    EXPECT_EQ(plan.words[1].fill, QColor::fromRgbF(0, 1, 1));
    EXPECT_EQ(plan.words[2].fill, QColor::fromRgbF(0, 1, 0));
    EXPECT_DOUBLE_EQ(plan.words[0].fillOpacity, 0.1);
    EXPECT_DOUBLE_EQ(plan.words[1].fillOpacity, 0.1 + step);
    EXPECT_DOUBLE_EQ(plan.words[2].fillOpacity, 0.1 + 2 * step);
}

TEST(TextLayerPlanTest, RotationTurnsAboutTheCentreAndStretchesQuarterTurns)
{
    const QSizeF size(400, 800);
    for (int r : {0, 360, -720})
        EXPECT_TRUE(TextLayerWriter::rotationTransform(r, size).isIdentity()) << r;
    // Half turns keep the scale: the centre stays, a corner goes to the opposite one.
    for (int r : {180, -180}) {
        const QTransform t = TextLayerWriter::rotationTransform(r, size);
        EXPECT_NEAR(t.map(QPointF(200, 400)).x(), 200, 1e-9);
        EXPECT_NEAR(t.map(QPointF(0, 0)).x(), 400, 1e-9) << r;
        EXPECT_NEAR(t.map(QPointF(0, 0)).y(), 800, 1e-9) << r;
    }
    // Quarter turns map the upright box onto the same box: the centre stays and the corners of
    // the box land on its corners.
    for (int r : {90, 270, -90, 450}) {
        const QTransform t = TextLayerWriter::rotationTransform(r, size);
        const QRectF mapped = t.mapRect(QRectF(QPointF(0, 0), size));
        EXPECT_NEAR(mapped.width(), 400, 1e-9) << r;
        EXPECT_NEAR(mapped.height(), 800, 1e-9) << r;
        EXPECT_NEAR(t.map(QPointF(200, 400)).y(), 400, 1e-9) << r;
    }
}

// Lays the words over the first page of `pdfData` and writes the result.
QByteArray withLayer(const QByteArray& pdfData, const std::vector<TextLayerItem>& items, bool debug = false,
                     int textRotation = 0)
{
    QPDF pdf;
    readFromMemory(pdf, pdfData);
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
    const QRectF box = TextLayerWriter::mediaBox(page);
    TextLayerWriter writer(pdf);
    writer.layOver(page, TextLayerPlan::make(QSizeF(2480, 3508), items, box.size(), debug), textRotation);
    return writeToMemory(pdf);
}

// Words of an invoice in the pixels of a 300 dpi scan of an A4 page.
const std::vector<TextLayerItem>& invoiceWords()
{
    static const std::vector<TextLayerItem> words{
        word("Rechnung", 300, 300, 500, 80), word("Nr.", 850, 300, 150, 80),     word("4711", 1050, 300, 220, 80),
        word("Grüße", 300, 600, 400, 80),    word("aus", 750, 600, 200, 80),     word("Köln", 1000, 600, 260, 80),
        word("Summe", 300, 900, 400, 80),    word("12,50", 750, 900, 300, 80),   word("€", 1100, 900, 60, 80),
        word("東京", 300, 1200, 200, 80),    word("(a\\b)", 550, 1200, 300, 80),
    };
    return words;
}

TEST(TextLayerWriterTest, WordsAreFoundInReadingOrderAndThePageLooksTheSame)
{
    const QByteArray original = shapesPdf();
    const QByteArray layered = withLayer(original, invoiceWords());

    const QStringList lines = pdftotext(layered).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << pdftotext(layered).toStdString();
    EXPECT_EQ(lines[0].simplified(), QStringLiteral("Rechnung Nr. 4711"));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Grüße aus Köln"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("Summe 12,50 €"));
    EXPECT_EQ(lines[3].simplified(), QStringLiteral("東京 (a\\b)"));

    for (double dpi : {72.0, 150.0}) {
        const QImage before = render(original, 0, dpi);
        const QImage after = render(layered, 0, dpi);
        ASSERT_FALSE(before.isNull());
        EXPECT_EQ(before, after) << "at " << dpi << " dpi";
    }
    QString report;
    EXPECT_TRUE(qpdfCheckPasses(layered, &report)) << report.toStdString();
}

TEST(TextLayerWriterTest, EachWordStandsInItsBox)
{
    const QByteArray layered = withLayer(shapesPdf(), invoiceWords());
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(layered);
    ASSERT_TRUE(doc);
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    const auto boxes = page->textList();
    const double scale = 595.0 / 2480; // found pixels to points (the page is 595 x 842)
    int matched = 0;
    for (const auto& box : boxes) {
        for (const TextLayerItem& item : invoiceWords()) {
            if (box->text() != *item.text)
                continue;
            const QRectF r = box->boundingBox();
            EXPECT_NEAR(r.x(), *item.x * scale, 0.5) << item.text->toStdString();
            EXPECT_NEAR(r.width(), *item.w * scale, 0.5) << item.text->toStdString();
            EXPECT_NEAR(r.y(), *item.y * 842.0 / 3508, 0.5) << item.text->toStdString();
            EXPECT_NEAR(r.height(), *item.h * 842.0 / 3508, 0.5) << item.text->toStdString();
            ++matched;
        }
    }
    EXPECT_EQ(matched, 11);
}

TEST(TextLayerWriterTest, DebugLayerIsVisibleAndTurnedLayersStayValid)
{
    const QByteArray original = shapesPdf();
    const QByteArray debug = withLayer(original, invoiceWords(), true);
    EXPECT_NE(render(original), render(debug));
    EXPECT_TRUE(pdftotext(debug).contains(QStringLiteral("Rechnung")));
    EXPECT_TRUE(qpdfCheckPasses(debug));

    const QByteArray turned = withLayer(original, invoiceWords(), false, 90);
    EXPECT_EQ(render(original), render(turned));
    EXPECT_TRUE(pdftotext(turned).contains(QStringLiteral("4711")));
    EXPECT_TRUE(qpdfCheckPasses(turned));
}

TEST(TextLayerWriterTest, PagesSharingResourcesKeepTheirOwn)
{
    // Two pages share one indirect resource dictionary; a layer on the first must not reach the second.
    QPDF pdf;
    readFromMemory(pdf, shapesPdf(2));
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    QPDFObjectHandle shared = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    for (auto& p : pages)
        p.getObjectHandle().replaceKey("/Resources", shared);
    TextLayerWriter writer(pdf);
    writer.layOver(pages[0], TextLayerPlan::make(QSizeF(595, 842), {word("first", 72, 72, 100, 20)}, QSizeF(595, 842)));
    const QByteArray data = writeToMemory(pdf);
    const QString text = pdftotext(data);
    const QStringList perPage = text.split(QLatin1Char('\f'));
    ASSERT_GE(perPage.size(), 2);
    EXPECT_TRUE(perPage[0].contains(QStringLiteral("first")));
    EXPECT_FALSE(perPage[1].contains(QStringLiteral("first")));
    EXPECT_TRUE(qpdfCheckPasses(data));
}

} // namespace

namespace {

// Words recognised on the turned view of a page (a portrait page shown landscape) land where they
// stand in that view when the layer is turned by the page's rotation.
TEST(TextLayerWriterTest, ALayerTurnedWithThePageFindsItsWordsInTheTurnedView)
{
    QPDF pdf;
    readFromMemory(pdf, shapesPdf(1, 400, 800));
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
    page.getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    const std::vector<TextLayerItem> items{word("Alpha", 50, 50, 100, 20), word("Beta", 200, 50, 80, 20),
                                           word("Gamma", 50, 300, 100, 20)};
    TextLayerWriter writer(pdf);
    writer.layOver(page, TextLayerPlan::make(QSizeF(800, 400), items, QSizeF(400, 800)), 90);
    const QByteArray data = writeToMemory(pdf);

    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(data);
    ASSERT_TRUE(doc);
    std::unique_ptr<Poppler::Page> shown = doc->page(0);
    int matched = 0;
    for (const auto& box : shown->textList())
        for (const TextLayerItem& item : items)
            if (box->text() == *item.text) {
                const QRectF r = box->boundingBox(); // in the turned view
                EXPECT_NEAR(r.x(), *item.x, 0.5) << item.text->toStdString();
                EXPECT_NEAR(r.y(), *item.y, 0.5) << item.text->toStdString();
                EXPECT_NEAR(r.width(), *item.w, 0.5) << item.text->toStdString();
                EXPECT_NEAR(r.height(), *item.h, 0.5) << item.text->toStdString();
                ++matched;
            }
    EXPECT_EQ(matched, 3);
    EXPECT_TRUE(qpdfCheckPasses(data));
}

} // namespace
