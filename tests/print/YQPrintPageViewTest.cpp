// Placing rows on pages: where a page ends, what it hands on, how columns share the width and how
// a row is measured.
#include "print/YQPrintPageView.h"
#include "print/YQPrintDocument.h"
#include "print/YQPrintDocumentSection.h"
#include "print/YQPrintPaper.h"
#include "print/YQPrintText.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString kHeight = QStringLiteral("h");

// A section whose rows say their own height (key "h") and, on demand, a header row on each page
// and page breaks after rows marked "break".
class Rows : public YQPrintDocumentSection
{
public:
    double heightForRowView(const YQPrintDocument& document, const YQPrintRowView& row) const override
    {
        const QVariant h = row.values.value(kHeight);
        return h.isValid() ? h.toDouble() : YQPrintDocumentSection::heightForRowView(document, row);
    }
    std::optional<QVariantMap> headersForPageIndex(const YQPrintDocument&, qsizetype) const override
    {
        if (headerHeight <= 0)
            return std::nullopt;
        return QVariantMap{{QStringLiteral("type"), QStringLiteral("header")}, {kHeight, headerHeight}};
    }
    bool shouldInsertPageBreakBeforeValues(const YQPrintDocument&, const QVariantMap& values,
                                           const YQPrintPageView&) const override
    {
        askedBefore << values.value(QStringLiteral("n")).toInt();
        return false;
    }
    bool shouldInsertPageBreakAfterValues(const YQPrintDocument&, const QVariantMap& values,
                                          const YQPrintPageView&) const override
    {
        return values.value(QStringLiteral("break")).toBool();
    }
    void didRejectRowView(const YQPrintDocument&, const YQPrintRowView& row) const override
    {
        rejected << row.values.value(QStringLiteral("n")).toInt();
    }

    double headerHeight = 0;
    mutable QList<int> askedBefore;
    mutable QList<int> rejected;
};

QList<QVariantMap> rowsOf(const std::vector<double>& heights)
{
    QList<QVariantMap> rows;
    for (size_t i = 0; i < heights.size(); ++i)
        rows << QVariantMap{{kHeight, heights[i]}, {QStringLiteral("n"), int(i)}};
    return rows;
}

class PageTest : public ::testing::Test
{
protected:
    std::shared_ptr<YQPrintDocument> document = YQPrintDocument::create();
    Rows section;

    // Every page of the section: the numbers of its rows ("H" for a header row).
    std::vector<std::string> layOut(const QList<QVariantMap>& rows, double pageHeight)
    {
        section.values = rows;
        section.pageSize = QSizeF(300, pageHeight);
        section.pageMargins = YQPrintMargins::marginsWithTop(20, 10, 40, 10);
        std::vector<std::string> pages;
        qsizetype next = 0;
        for (qsizetype index = 0; next < rows.size() && index < 100; ++index) {
            YQPrintPageView page(*document, section, index, QRectF(0, 0, 300, pageHeight));
            const qsizetype after = page.addValues(rows, next);
            QStringList shown;
            for (const YQPrintRowView& row : page.rows()) {
                shown << (row.isHeader ? QStringLiteral("H") : row.values.value(QStringLiteral("n")).toString());
                EXPECT_LE(row.frame.bottom(), pageHeight - 40) << "a row is cut at the bottom margin";
            }
            pages.push_back(shown.join(QLatin1Char(' ')).toStdString());
            next = std::max(after, next + 1);
        }
        return pages;
    }
};

} // namespace

TEST_F(PageTest, RowsGoOnTheNextPageWhenTheyDoNotFit)
{
    struct Case
    {
        const char* name;
        std::vector<double> heights;
        double header;
        double pageHeight;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"three rows of 100 on a page of 300 (room for 240)", {100, 100, 100}, 0, 300, {"0 1", "2"}},
        {"a header row on every page", {100, 100, 100}, 20, 300, {"H 0 1", "H 2"}},
        {"a row that exactly fills the page", {140, 100, 240}, 0, 300, {"0 1", "2"}},
        {"a row taller than the page is dropped, the next is tried", {50, 500, 50}, 0, 300, {"0 2"}},
        {"a row that fits only without the header takes its place", {30, 240, 30}, 20, 300, {"H 0", "1", "H 2"}},
        {"no rows", {}, 20, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        section.headerHeight = c.header;
        section.rejected.clear();
        EXPECT_EQ(layOut(rowsOf(c.heights), c.pageHeight), c.pages);
        if (c.heights.size() == 3 && c.heights[1] == 500) {
            EXPECT_EQ(section.rejected, QList<int>{1}) << "reported when dropped";
        }
    }
    EXPECT_TRUE(section.rejected.isEmpty()) << "the last case rejected nothing";
}

TEST_F(PageTest, TheRemainderNeverHoldsTheHeaderAndTheNextPageStartsWithItsOwn)
{
    section.headerHeight = 20;
    const QList<QVariantMap> rows = rowsOf({100, 100, 100, 100});
    section.values = rows;
    section.pageSize = QSizeF(300, 300);
    section.pageMargins = YQPrintMargins::marginsWithTop(20, 10, 40, 10);
    YQPrintPageView first(*document, section, 0, QRectF(0, 0, 300, 300));
    const qsizetype next = first.addValues(rows);
    EXPECT_EQ(next, 2);
    YQPrintPageView second(*document, section, 1, QRectF(0, 0, 300, 300));
    EXPECT_EQ(second.addValues(rows, next), 4);
    ASSERT_EQ(second.rows().size(), 3u);
    EXPECT_TRUE(second.rows()[0].isHeader);
    EXPECT_EQ(second.rows()[0].index, 0);
    EXPECT_EQ(second.rows()[1].index, 1);
    EXPECT_EQ(second.rows()[1].values.value(QStringLiteral("n")).toInt(), 2);
    EXPECT_EQ(second.rows()[1].frame.top(), 40) << "below the header row of height 20";
    EXPECT_EQ(section.askedBefore, (QList<int>{1, 2, 3}))
        << "never for a page's first content row: not for row 0, and for row 2 only on the page it did not fit";
}

TEST_F(PageTest, ABreakAfterARowEndsThePage)
{
    QList<QVariantMap> rows = rowsOf({10, 10, 10});
    rows[0].insert(QStringLiteral("break"), true);
    rows[2].insert(QStringLiteral("break"), true);
    EXPECT_EQ(layOut(rows, 300), (std::vector<std::string>{"0", "1 2"}));
    YQPrintPageView page(*document, section, 0, QRectF(0, 0, 300, 300));
    EXPECT_EQ(page.addValues(rows, 1), 3) << "a break after the last row leaves nothing";
}

TEST_F(PageTest, FlexibleColumnsShareTheWidthLeftByTheFixedOnes)
{
    section.pageMargins = YQPrintMargins::marginsWithTop(20, 20, 20, 40);
    section.setColumns({YQPrintColumn::columnWithIdentifier(QStringLiteral("a"), 70),
                        YQPrintColumn::columnWithIdentifier(QStringLiteral("b")),
                        YQPrintColumn::columnWithIdentifier(QStringLiteral("c"))});
    YQPrintPageView page(*document, section, 0, QRectF(0, 0, 530, 800)); // 470 between the margins
    page.addValues({});
    const QList<YQPrintColumn> columns = page.setupColumns(section.columns());
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].width, 70);
    EXPECT_EQ(columns[1].width, 200);
    EXPECT_EQ(columns[2].width, 200);
    EXPECT_EQ(columns[0].x, 0);
    EXPECT_EQ(columns[1].x, 70);
    EXPECT_EQ(columns[2].x, 270);
    EXPECT_EQ(section.columns()[1].width, 0) << "the section's columns stay flexible";
}

TEST_F(PageTest, CellsAreMeasuredInTheirColumn)
{
    const auto margins = YQPrintMargins::margins(2);
    YQPrintColumn text = YQPrintColumn::columnWithIdentifier(QStringLiteral("text"), 120, margins);
    YQPrintColumn number = YQPrintColumn::columnWithIdentifier(QStringLiteral("number"), 120, margins);
    number.valueTransformer = [](const QVariant& v) { return QVariant(QStringLiteral("#") + v.toString()); };
    YQPrintColumn narrow = YQPrintColumn::columnWithIdentifier(QStringLiteral("narrow"), 14, margins);
    section.setColumns({text, number, narrow});
    YQPrintPageView page(*document, section, 0, QRectF(0, 0, 595, 842));
    page.addValues({});
    const QList<YQPrintColumn> columns = page.setupColumns(section.columns());
    const double line = YQPrintText::height(QString(), document->font(), 100);

    const YQPrintRowView empty =
        page.rowViewForValues({{QStringLiteral("text"), QVariant::fromValue(nullptr)}}, columns, false);
    EXPECT_TRUE(empty.cells.isEmpty()) << "a null value has no cell";
    EXPECT_EQ(empty.frame.height(), 10) << "a row is at least 10 high";

    const YQPrintRowView header = page.rowViewForValues(
        {{QStringLiteral("number"), QStringLiteral("No.")}, {QStringLiteral("narrow"), QStringLiteral("x")}}, columns,
        true);
    EXPECT_EQ(header.cells.value(QStringLiteral("number")).text, QStringLiteral("No.")) << "header text as it is";
    EXPECT_FALSE(header.cells.contains(QStringLiteral("narrow"))) << "10 points or less of content: no cell";
    const YQPrintRowView numbers = page.rowViewForValues({{QStringLiteral("number"), 7}}, columns, true);
    EXPECT_EQ(numbers.cells.value(QStringLiteral("number")).text, QStringLiteral("#7")) << "a number is transformed";

    const QString words = QStringLiteral("a long note that cannot stand on one line of a narrow column, nor on two "
                                         "lines of it, and goes on to a third and a fourth line");
    const YQPrintRowView wrapped = page.rowViewForValues({{QStringLiteral("text"), words}}, columns, false);
    const YQPrintCellView cell = wrapped.cells.value(QStringLiteral("text"));
    EXPECT_EQ(cell.frame, QRectF(2, 2, 116, cell.frame.height()));
    EXPECT_GE(cell.frame.height(), 3 * line - 0.01) << "the text breaks into lines";
    EXPECT_GE(wrapped.frame.height(), cell.frame.height() + 4);
    const YQPrintRowView word =
        page.rowViewForValues({{QStringLiteral("text"), QString(200, QLatin1Char('W'))}}, columns, false);
    EXPECT_GE(word.cells.value(QStringLiteral("text")).frame.height(), 3 * line - 0.01)
        << "a word wider than the column breaks inside";

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    const YQPrintRowView picture = page.rowViewForValues({{QStringLiteral("text"), image}}, columns, false);
    EXPECT_EQ(picture.cells.value(QStringLiteral("text")).frame, QRectF(2, 2, 116, 58));
    EXPECT_GE(picture.frame.height(), 62);
}

TEST(PrintModel, PapersMarginsColumnsAndRows)
{
    YQPrintPaper paper;
    paper.setSize(842, 595);
    EXPECT_EQ(paper.size(), QSizeF(595, 842));
    EXPECT_EQ(paper.landscapeSize(), QSizeF(842, 595));
    paper.setSize(500, 500);
    EXPECT_EQ(paper.size(), paper.landscapeSize());
    const auto a4 = YQPrintPaper::paperNamed(QStringLiteral("A4"));
    ASSERT_TRUE(a4);
    EXPECT_NEAR(a4->size().width(), 595, 0.5);
    EXPECT_NEAR(a4->size().height(), 842, 0.5);
    const auto letter = YQPrintPaper::paperNamed(QStringLiteral("Letter"));
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->landscapeSize(), QSizeF(792, 612));
    EXPECT_FALSE(YQPrintPaper::paperSizesAndNamesForPrinter(QStringLiteral("no such printer")));

    EXPECT_DOUBLE_EQ(YQPrintMargins::marginsInMillimeters(10).left, 28.34645669291339);
    EXPECT_EQ(YQPrintMargins::marginsInInches(1).bottom, 72);

    const QList<int> list{1, 2, 3};
    EXPECT_EQ(YQPrintSubArrayFromIndex(list, 0), list);
    EXPECT_TRUE(YQPrintSubArrayFromIndex(list, 3).isEmpty());
    EXPECT_TRUE(YQPrintSubArrayFromIndex(list, 7).isEmpty());

    YQPrintDocumentSection section;
    section.setValuesDictionary({{QStringLiteral("a"), QVariantList{1, 2, 3}},
                                 {QStringLiteral("b"), QVariantList{QStringLiteral("x")}},
                                 {QStringLiteral("c"), QStringLiteral("plain")}});
    ASSERT_EQ(section.values.size(), 3);
    EXPECT_EQ(section.values[0], (QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}}));
    EXPECT_EQ(section.values[1], (QVariantMap{{QStringLiteral("a"), 2}}));
    EXPECT_EQ(section.values[2], (QVariantMap{{QStringLiteral("a"), 3}}));

    section.setColumns({YQPrintColumn::columnWithIdentifier(QStringLiteral("a"))});
    section.setColumnMargins(YQPrintMargins::margins(5));
    ASSERT_TRUE(section.columns()[0].margins);
    EXPECT_EQ(*section.columns()[0].margins, YQPrintMargins::margins(2)) << "taken when the columns were set";
    YQPrintColumn column = section.columns()[0];
    column.x = 40;
    const YQPrintColumn copy = column.copy();
    EXPECT_EQ(copy.x, 0);
    EXPECT_EQ(copy.margins.get(), column.margins.get()) << "a copy shares the margins";
}
