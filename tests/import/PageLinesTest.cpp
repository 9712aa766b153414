#include "import/analyze/QYPDFPage.h"
#include "pdf/SmartPDFDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(PageLines, NormalisesBlanksDashesAndQuotes)
{
    const QString in = QStringLiteral("a") + QChar(0)
                       + QStringLiteral("b\u00a0c\u2009d\ne\u2013f\u2022g\u2019h`i\u201cj\u201dk\ufffc");
    EXPECT_EQ(QYPDFPage::normalizePDFString(in), QStringLiteral("a b c d e-f-g'h'i\"j\"k "));
    EXPECT_EQ(QYPDFPage::normalizePDFString(in).size(), in.size());
}

TEST(PageLines, A4WithinTolerance)
{
    struct Case
    {
        double w, h;
        bool letter;
    };
    const Case cases[] = {{595, 842, true}, {842, 595, true}, {600, 800, true}, {612, 792, false}, {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(QYPDFPage::isLetterSize(c.w, c.h), c.letter) << c.w << "x" << c.h;
}

TEST(PageLines, RunsOfOneLineJoinLeftToRightAndLinesGoFromTheTop)
{
    QList<QYPDFLine> lines{
        QYPDFLine(QStringLiteral("Total"), {20, 5}, QRectF(300, 700, 40, 12)), // right run, given first
        QYPDFLine(QStringLiteral("Footer"), {40, 6}, QRectF(50, 100, 60, 10)),
        QYPDFLine(QStringLiteral("Amount"), {0, 6}, QRectF(50, 702, 60, 10)),  // left run, a little higher
        QYPDFLine(QStringLiteral("12,00"), {30, 5}, QRectF(400, 695, 30, 10)), // still meets the band
    };
    EXPECT_EQ(QYPDFPage::joinVisualLines(lines), QStringLiteral("Amount Total 12,00\nFooter"));
}

TEST(PageLines, SamplePageHasLinesAndTheirPlaceInThePageText)
{
    const auto document = SmartPDFDocument::fromFile(
        QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_1_Teilrechnung.pdf"));
    ASSERT_TRUE(document);
    QYPDFPage page(document->page(0), 0);
    EXPECT_TRUE(page.isLetter());
    EXPECT_FALSE(page.isLandscape());
    ASSERT_FALSE(page.lines.isEmpty());
    const QString pageText = *document->page(0)->string();
    for (const QYPDFLine& line : page.lines)
        EXPECT_EQ(QYPDFPage::normalizePDFString(pageText.mid(line.range().location, line.range().length)),
                  line.string());
    const QYPDFLine::Range found = page.originalRangeForRange({0, 3});
    EXPECT_EQ(found.location, page.lines.first().range().location);
    EXPECT_EQ(page.originalRangeForRange({page.string().size() + 100, 2}).location, -1);
    EXPECT_FALSE(QYPDFPage(nullptr, 0).work());
}

} // namespace
