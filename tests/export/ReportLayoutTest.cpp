// The report's table on pages: what each page holds on the papers people print on, the columns,
// the rows' values and the sum row, and the sheet's choices.
#include "ReportFixture.h"

#include "export/ExportColumns.h"
#include "export/QYPrintDocumentSectionDefault.h"
#include "export/QYReportController.h"
#include "export/ReportLayout.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintPageView.h"
#include "print/YQPrintPaper.h"

#include "model/LocalSchema.h"

#include "foundation/QYAmountTransformer.h"

#include <QLabel>
#include <QPageSize>

using namespace reporttest;

namespace {

// The key in a row's values that marks the sum row, by which the tests tell it from the documents'
// rows.
const QString kSummary = QStringLiteral("summary");

// Expected amounts go through the transformer too, so that the tests compare values and do not fix
// how an amount is written.
QString amountText(const char* value)
{
    return ValueTransformer::transformedValue<QYAmountTransformer>(
               QVariant::fromValue(Decimal::fromString(QString::fromLatin1(value))))
        .toString();
}

class ReportLayoutTest : public ReportFixture
{
protected:
    // The common starting point: a title, a sum row and six visible columns on a catalogue without
    // tax rates. Each test changes its own copy.
    ReportSettings settings()
    {
        ReportSettings chosen;
        chosen.titleString = QStringLiteral("Quarter report");
        chosen.showSum = true;
        chosen.columns = withVisible(ExportColumns::catalogue(QStringLiteral("EUR"), {}),
                                     {QStringLiteral("date"), QStringLiteral("title"), QStringLiteral("category"),
                                      QStringLiteral("note"), QStringLiteral("taxNorm"), QStringLiteral("amount")});
        return chosen;
    }

    // Lays the section out as the preview does and waits for the last page.
    QList<std::shared_ptr<YQPrintPageView>> layOut(const std::shared_ptr<QYPrintDocumentSectionDefault>& section)
    {
        // A further call replaces the member, but the pages are shared pointers, so those returned
        // earlier can still be compared with the new ones.
        document = YQPrintDocument::create();
        document->setSections({section});
        document->documentView();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return document->isCompleted(); }));
        return document->pages();
    }

    // A column without a cell in the row reads as an empty text here, so a test that cares about
    // the difference has to look at the cells themselves.
    static QString text(const YQPrintRowView& row, const char* column)
    {
        return row.cells.value(QString::fromLatin1(column)).text;
    }

    // Keeps the latest document alive after layOut() returns, while the test still reads its
    // pages.
    std::shared_ptr<YQPrintDocument> document;
};

} // namespace

TEST_F(ReportLayoutTest, EveryPaperRepeatsTheHeaderCutsNoRowAndEndsWithTheSums)
{
    // Every 17th receipt has a note: even numbers such as 0 and 34 get four lines, odd ones such
    // as 17 and 51 get forty, more than a row may hold. Rows of very different heights thus meet
    // the page ends.
    for (int i = 0; i < 130; ++i)
        addReceipt({QStringLiteral("Receipt %1").arg(i, 3, 10, QLatin1Char('0')), Decimal::fromString(u"11.90"),
                    Decimal::fromString(u"1.90"), i % 3 == 0,
                    i % 17 == 0 ? QStringLiteral("a note over several lines\n").repeated(i % 2 ? 40 : 4) : QString()});
    save();
    struct Case
    {
        QPageSize::PageSizeId paper;
        bool landscape;
    };
    for (const Case c : {Case{QPageSize::A4, false}, Case{QPageSize::A4, true}, Case{QPageSize::Letter, false},
                         Case{QPageSize::Letter, true}}) {
        const YQPrintPaper paper = YQPrintPaper::fromPageSize(QPageSize(c.paper));
        SCOPED_TRACE(paper.name.toStdString() + (c.landscape ? " landscape" : " portrait"));
        ReportSettings chosen = settings();
        chosen.showLandscape = c.landscape;
        const auto pages = layOut(ReportLayout::section(documents, chosen, paper));
        // Three pages give a first, a middle and a last one; the check of pages[1] below also
        // relies on this.
        ASSERT_GE(pages.size(), 3);
        const QSizeF size = c.landscape ? paper.landscapeSize() : paper.size();
        QStringList titles;
        for (const auto& page : pages) {
            EXPECT_EQ(page->frame().size(), size);
            ASSERT_FALSE(page->rows().empty());
            EXPECT_TRUE(page->rows().front().isHeader) << "page " << page->index();
            EXPECT_EQ(text(page->rows().front(), "title"), QStringLiteral("Title"));
            // The title's cell starts at 20 and is 30 high, so the first page's header starts at
            // 50. Later pages have no title and start at the top margin of 20.
            EXPECT_EQ(page->rows().front().frame.top(), page->index() == 0 ? 50 : 20) << "the title's room on page 1";
            for (const YQPrintRowView& row : page->rows()) {
                // The page number's cell starts 30 above the paper's edge, so rows that end 40
                // above it leave a gap of 10.
                EXPECT_LE(row.frame.bottom(), size.height() - 40) << "no row runs into the bottom margin";
                // The greatest height of a row, which the notes of forty lines would exceed if
                // they were not cut.
                EXPECT_LE(row.frame.height(), 160);
                // Leaving out the repeated headers and the sum row gives the documents alone, in
                // reading order across the pages. A row lost or doubled at a page break shows up
                // in this list.
                if (!row.isHeader && !row.values.value(kSummary).toBool())
                    titles << text(row, "title");
            }
            // The page number is the last of the page's loose cells; on the first page the title
            // comes before it.
            const YQPrintCellView& number = page->cells.back();
            EXPECT_EQ(number.text, QStringLiteral("Page %1").arg(page->index() + 1));
            // The margins are 40 on the left and 20 on the right, hence the 60 taken off the
            // width. The title's cell below has the same edges.
            EXPECT_EQ(number.frame, QRectF(40, size.height() - 30, size.width() - 60, 20));
            EXPECT_EQ(number.alignment, YQPrintColumn::Right);
        }
        // Stops the test on a wrong count, since the loop below reads 130 entries by index.
        ASSERT_EQ(titles.size(), 130) << "every document once";
        for (int i = 0; i < 130; ++i)
            EXPECT_EQ(titles[i], QStringLiteral("Receipt %1").arg(i, 3, 10, QLatin1Char('0')));
        const YQPrintRowView& last = pages.back()->rows().back();
        EXPECT_TRUE(last.values.value(kSummary).toBool()) << "the sums close the last page";
        // The stripes belong to the documents' rows; the sum row has no background at all.
        EXPECT_FALSE(last.backgroundColor);
        EXPECT_EQ(pages.front()->cells.front().text, QStringLiteral("Quarter report"));
        EXPECT_EQ(pages.front()->cells.front().frame, QRectF(40, 20, size.width() - 60, 30));
        EXPECT_EQ(pages[1]->cells.size(), 1u) << "no title after the first page";
        EXPECT_EQ(pages.front()->frames.size(), pages.front()->rows().size()) << "a rule under each row";
    }
}

TEST_F(ReportLayoutTest, ColumnsRowsAndSums)
{
    addReceipt({QStringLiteral("Expense"), Decimal::fromString(u"119.00"), Decimal::fromString(u"19.00"), false});
    addReceipt({QStringLiteral("Income"), Decimal::fromString(u"50.00"), Decimal::fromString(u"0"), true});
    // Thirty lines are more than a row may hold, so this row gets the greatest height.
    addReceipt({QStringLiteral("Long"), Decimal::fromString(u"1.00"), Decimal::fromString(u"0"), false,
                QStringLiteral("line\n").repeated(30)});
    save();
    ReportSettings chosen = settings();
    QVariantList columns;
    // Only the date column is marked fixed. The other three visible ones then have to share the
    // remaining width equally, whatever the catalogue says of them.
    for (const QVariant& entry : withVisible(chosen.columns, {QStringLiteral("date"), QStringLiteral("title"),
                                                              QStringLiteral("note"), QStringLiteral("amount")})) {
        QVariantMap column = entry.toMap();
        column.insert(QStringLiteral("fixed"), column.value(QStringLiteral("id")) == QStringLiteral("date"));
        columns << column;
    }
    chosen.columns = columns;
    const YQPrintPaper a4 = YQPrintPaper::fromPageSize(QPageSize(QPageSize::A4));
    const auto pages = layOut(ReportLayout::section(documents, chosen, a4));
    // Everything on one page makes the indexes below certain: row 0 is the header, 1 to 3 are the
    // documents in the order of adding, 4 is the sums.
    ASSERT_EQ(pages.size(), 1);
    const YQPrintPageView& page = *pages.front();
    const QList<YQPrintColumn> shown = page.columns();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].identifier, QStringLiteral("date"));
    EXPECT_EQ(shown[0].width, 70);
    // An upright A4 page is 595 wide and loses 60 to the margins. Of the 535 left the date takes
    // 70, and the other three get 155 each.
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(shown[i].width, (535.0 - 70) / 3, 0.001);
    const YQPrintRowView& header = page.rows()[0];
    // Counts the cells, not just the columns, so a hidden column's text cannot linger in the row's
    // data.
    EXPECT_EQ(header.cells.keys().size(), 4) << "hidden columns are in no row";
    EXPECT_TRUE(header.cells.value(QStringLiteral("title")).font.bold());
    ASSERT_EQ(page.rows().size(), 5u);
    EXPECT_EQ(text(page.rows()[1], "amount"), amountText("119.00")) << "unsigned rows";
    EXPECT_EQ(page.rows()[3].frame.height(), 160) << "a note of 30 lines is cut";
    // Rows follow each other without a gap, also after one that was cut.
    EXPECT_EQ(page.rows()[4].frame.top(), page.rows()[3].frame.bottom());
    EXPECT_EQ(page.rows()[1].backgroundColor, QColor(230, 230, 230)) << "stripes start grey";
    EXPECT_EQ(page.rows()[2].backgroundColor, QColor(250, 250, 250));
    const YQPrintRowView& sums = page.rows()[4];
    // 119.00 + 50.00 + 1.00: without signs, income and expenses are simply added up.
    EXPECT_EQ(text(sums, "amount"), amountText("170.00")) << "the sum row has the rows' sign";
    EXPECT_TRUE(sums.cells.value(QStringLiteral("amount")).font.bold());

    chosen.showSign = true;
    chosen.showSum = false;
    // The settings are read when a section is built, so each change of them needs a new section
    // and a new layout.
    const auto signedPages = layOut(ReportLayout::section(documents, chosen, a4));
    const auto& rows = signedPages.front()->rows();
    ASSERT_EQ(rows.size(), 4u) << "no sum row";
    // Now the expense carries a minus while the income in the next row stays positive.
    EXPECT_EQ(text(rows[1], "amount"), amountText("-119.00"));
    EXPECT_EQ(text(rows[2], "amount"), amountText("50.00"));
    chosen.showSum = true;
    const auto signedSums = layOut(ReportLayout::section(documents, chosen, a4));
    // -119.00 + 50.00 - 1.00, the same three receipts that gave 170.00 without signs.
    EXPECT_EQ(text(signedSums.front()->rows().back(), "amount"), amountText("-70.00")) << "signed rows, signed sums";
    chosen.showSum = false;

    chosen.titleString.clear();
    const auto untitled = layOut(ReportLayout::section(documents, chosen, a4));
    // With an empty title its 30 units are given back, and the header moves up from 50 to 20.
    EXPECT_EQ(untitled.front()->rows().front().frame.top(), 20) << "no title: the plain top margin";
    EXPECT_EQ(untitled.front()->cells.size(), 1u) << "only the page number";
}

// Texts of a megabyte (a title synced in, a note without a blank) are cut to what a page shows
// before anything is laid out; the records keep them whole.
TEST_F(ReportLayoutTest, HugeTextsAreCutBeforeTheLayout)
{
    // A single word without a blank, so no line break at a word can shorten it. It serves as the
    // receipt's title, its note and the report's title.
    const QString huge(1024 * 1024, u'x');
    DocumentSchema* document = addReceipt({huge, Decimal::fromString(u"1.00"), Decimal::fromString(u"0"), false, huge});
    save();
    ReportSettings chosen = settings();
    chosen.titleString = huge;
    const auto section = ReportLayout::section(documents, chosen, YQPrintPaper::fromPageSize(QPageSize(QPageSize::A4)));
    // Checked on the section before layOut() runs: the texts have to be short by the time the
    // layout gets them, not just on the finished page.
    EXPECT_LE(section->titleString.size(), 500);
    ASSERT_FALSE(section->values.isEmpty());
    // Goes through every value of the receipt's row, so a long text in a column that this test
    // does not name is found as well.
    for (auto it = section->values.front().cbegin(); it != section->values.front().cend(); ++it)
        EXPECT_LE(it->toString().size(), 1000) << it.key().toStdString();
    // The cut is made on the report's copy; the record still returns its full title.
    EXPECT_EQ(document->title(), huge);
    EXPECT_EQ(layOut(section).size(), 1);
}

TEST_F(ReportLayoutTest, TheSheetStoresWhatLaysOutAnewAndKeepsTheAttachmentsForOutput)
{
    addReceipt({QStringLiteral("One"), Decimal::fromString(u"10.00"), Decimal::fromString(u"0"), false});
    save();
    QYReportController sheet;
    sheet.setLibrary(library);
    sheet.setRepresentedObject(documents);
    // Held as a shared pointer on purpose: while the old document lives, a new one cannot get its
    // address, so the comparison of pointers below is reliable.
    auto first = sheet.printDocument();
    ASSERT_TRUE(first);
    LocalSchema* local = library->settingsLocal();
    // The present value is read and then reversed, so the test holds whatever the setting starts
    // with.
    const bool sum = local->value(QStringLiteral("lReportSum")).toBool();
    sheet.setShowSum(!sum);
    EXPECT_EQ(local->value(QStringLiteral("lReportSum")).toBool(), !sum);
    EXPECT_NE(sheet.printDocument(), first) << "laid out anew";
    // The document after the change is the one to compare with, because setAttach() must leave
    // exactly this one in place.
    const auto second = sheet.printDocument();
    const bool attach = local->value(QStringLiteral("lReportAttach")).toBool();
    sheet.setAttach(!attach);
    EXPECT_EQ(sheet.printDocument(), second) << "the attachments do not change the layout";
    EXPECT_EQ(local->value(QStringLiteral("lReportAttach")).toBool(), attach) << "nor are they stored at once";
    // The document is asked for anew in each round, so the wait follows the sheet's current layout
    // and not the replaced one.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return sheet.printDocument()->isCompleted(); }));

    // Stands in for the file dialog. The empty path it returns means that the user cancelled, so
    // no file is written.
    sheet.setSavePanel([](QWidget*, const QString& proposed) {
        EXPECT_EQ(proposed, QStringLiteral("Tabrino.pdf"));
        return QString();
    });
    // The sheet is opened first, so that saving has an open dialog to close and result() tells how
    // it was closed.
    sheet.open();
    sheet.doSaveDocument();
    EXPECT_EQ(sheet.result(), QYReportController::Saved) << "closed as saved even when cancelled";

    // The layout the change replaced was stopped; it ends by itself, perhaps only now, and lets go
    // of its document on the main thread (not after the program's end, where it would be lost).
    const std::weak_ptr<YQPrintDocument> replaced = first;
    // Drops the test's own hold on the replaced document. Without this the weak pointer could not
    // expire and the wait below would run to its limit.
    first.reset();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return replaced.expired(); }));
}

namespace {

// Walks the page's columns, which are in display order, and looks the cells up by identifier. A
// column without a header cell is left out, so it shows as missing in the comparison.
QStringList headerTexts(const YQPrintPageView& page)
{
    QStringList texts;
    const YQPrintRowView& header = page.rows().front();
    for (const YQPrintColumn& column : page.columns())
        if (header.cells.contains(column.identifier))
            texts << header.cells.value(column.identifier).text;
    return texts;
}

} // namespace

// Every ticked column is shown: what does not fit goes landscape, then shrinks with the font; a
// column that still finds no room is named on the page, never silently dropped; titles wrap at
// words, not every few letters.
TEST_F(ReportLayoutTest, TickedColumnsNeverVanish)
{
    for (int i = 0; i < 3; ++i)
        addReceipt({QStringLiteral("Tram ticket kill test %1").arg(i), Decimal::fromString(u"119.00"),
                    Decimal::fromString(u"19.00"), false, QStringLiteral("Paid in cash")});
    save();
    // The last two names exist in the catalogue only because the rates 7 and 19 are passed to it
    // below.
    const QStringList amounts{QStringLiteral("tax"),     QStringLiteral("gross"),  QStringLiteral("taxNorm"),
                              QStringLiteral("netNorm"), QStringLiteral("amount"), QStringLiteral("tax7"),
                              QStringLiteral("tax19")};
    const QStringList texts{QStringLiteral("title"), QStringLiteral("provider"), QStringLiteral("category"),
                            QStringLiteral("tags"), QStringLiteral("note")};
    const QVariantList catalogue =
        ExportColumns::catalogue(QStringLiteral("EUR"), {Decimal::fromString(u"7"), Decimal::fromString(u"19")});
    const YQPrintPaper a4 = YQPrintPaper::fromPageSize(QPageSize(QPageSize::A4));
    // The widths needed rise from case to case. Three columns fit upright at font size 8; twelve
    // need landscape and size 7; thirteen need size 6. With every column even size 5 is not
    // enough, and some are only named.
    struct Case
    {
        const char* what;
        // An empty list stands for every column of the catalogue.
        QStringList visible;
        bool landscape; // what the page turns out
        int fontSize;   // of the columns
        int notShown;   // columns named for want of room
    } cases[] = {
        {"a few columns stay as chosen",
         {QStringLiteral("date"), QStringLiteral("title"), QStringLiteral("amount")},
         false,
         8,
         0},
        {"seven amounts and five texts", QStringList{QStringLiteral("date")} + amounts + texts, true, 6, 0},
        {"six amounts and the texts", QStringList{QStringLiteral("date")} + amounts.mid(1) + texts, true, 7, 0},
        {"every column", {}, true, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportSettings chosen = settings();
        // With an empty list this hides every column, which the loop below then reverses.
        QVariantList columns = withVisible(catalogue, c.visible);
        if (c.visible.isEmpty())
            for (QVariant& column : columns) {
                QVariantMap entry = column.toMap();
                entry.insert(QStringLiteral("hidden"), false);
                column = entry;
            }
        chosen.columns = columns;
        // The titles expected on the page, gathered from the settings alone and in catalogue
        // order, so that the layout is not compared with itself.
        QStringList ticked;
        for (const QVariant& column : std::as_const(columns))
            if (!column.toMap().value(QStringLiteral("hidden")).toBool())
                ticked << column.toMap().value(QStringLiteral("title")).toString();
        const auto section = ReportLayout::section(documents, chosen, a4);
        const auto pages = layOut(section);
        ASSERT_FALSE(pages.empty());
        const YQPrintPageView& page = *pages.front();
        EXPECT_EQ(page.frame().size(), c.landscape ? a4.landscapeSize() : a4.size());
        // The layout chooses the font size, and the section carries the result.
        EXPECT_EQ(section->baseFont.pixelSize(), c.fontSize);
        const QStringList shown = headerTexts(page);
        // A notShown of 0 demands the complete list; -1 in the last case says that some columns
        // are left out without fixing how many.
        if (c.notShown == 0) {
            EXPECT_EQ(shown, ticked) << "every ticked column, in its order";
            EXPECT_TRUE(section->columnsNote.isEmpty());
        } else {
            ASSERT_LT(shown.size(), ticked.size());
            // The columns shown are the first ones in their order, so those left out are always
            // the tail of the list.
            EXPECT_EQ(shown, ticked.mid(0, shown.size()));
            // The others are named on every page.
            for (const QString& title : ticked.mid(shown.size()))
                EXPECT_TRUE(section->columnsNote.contains(title)) << title.toStdString();
            // Looks among the loose cells of each page, since a note that exists in the section
            // alone would not reach the reader.
            for (const auto& each : pages)
                EXPECT_TRUE(std::any_of(each->cells.cbegin(), each->cells.cend(), [&](const YQPrintCellView& cell) {
                    return cell.text == section->columnsNote;
                }));
        }
        // No column is too narrow for a word: each shown one has its cell in every row.
        for (const YQPrintColumn& column : page.columns())
            EXPECT_GE(column.width, ReportLayout::kFixedWidth * c.fontSize / 8 - 0.001)
                << column.identifier.toStdString();
        // A title wraps at words, not every few letters: a document row takes a few lines at most.
        for (size_t r = 1; r < page.rows().size(); ++r) {
            // Three lines of 1.6 times the font size: 38.4 at size 8 and 24 at size 5. The header
            // in row 0 is exempt, because the loop starts at 1.
            EXPECT_LE(page.rows()[r].frame.height(), 3 * c.fontSize * 1.6) << "row " << r;
        }
    }
}

// A receipt in a foreign currency without its exchange rate has empty amounts in the library's
// currency, and the sums say how many they leave out.
TEST_F(ReportLayoutTest, TheSumsNameTheReceiptsTheyLeaveOut)
{
    addReceipt({QStringLiteral("Rent"), Decimal::fromString(u"100.00"), Decimal::fromString(u"0"), false});
    DocumentSchema* kronor = addReceipt(
        {QStringLiteral("Furniture"), Decimal::fromString(u"2416.16"), Decimal::fromString(u"483.23"), false});
    // addReceipt() has already set EUR, so the currency is changed afterwards. No exchange rate is
    // given, which leaves the amount in the library's currency unknown.
    kronor->setValue(QStringLiteral("currencyCode"), QStringLiteral("SEK"));
    save();
    ReportSettings chosen = settings();
    const YQPrintPaper a4 = YQPrintPaper::fromPageSize(QPageSize(QPageSize::A4));
    const auto section = ReportLayout::section(documents, chosen, a4);
    const auto pages = layOut(section);
    ASSERT_EQ(pages.size(), 1);
    const auto& rows = pages.front()->rows();
    // The header, the two receipts and the sums: the receipt without a usable amount still has its
    // row.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(text(rows[2], "amount"), QString()) << "never the foreign figure";
    // Only the rent is counted; the furniture adds neither 2416.16 nor a converted figure.
    EXPECT_EQ(text(rows[3], "amount"), amountText("100.00"));
    EXPECT_TRUE(section->sumNote.contains(QStringLiteral("1")));
    // The note has to be drawn on the page too. It may share its cell with other text, so the
    // check is for containing it, not for equality.
    EXPECT_TRUE(std::any_of(pages.front()->cells.cbegin(), pages.front()->cells.cend(),
                            [&](const YQPrintCellView& cell) { return cell.text.contains(section->sumNote); }));
}

// The sheet names the columns the pages had no room for, beside the page count.
TEST_F(ReportLayoutTest, TheSheetNamesTheColumnsWithoutRoom)
{
    addReceipt({QStringLiteral("One"), Decimal::fromString(u"10.00"), Decimal::fromString(u"0"), false});
    save();
    QYReportController sheet;
    sheet.setLibrary(library);
    sheet.setRepresentedObject(documents);
    // Taken as a weak pointer straight away, so the test itself does not keep the first document
    // alive.
    const std::weak_ptr<YQPrintDocument> replaced = sheet.printDocument();
    QVariantList every = sheet.settings().columns;
    // toMap() returns a copy, so the changed map has to be written back into the list.
    for (QVariant& column : every) {
        QVariantMap entry = column.toMap();
        entry.insert(QStringLiteral("hidden"), false);
        column = entry;
    }
    sheet.didChangeColConfig(every);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return sheet.printDocument()->isCompleted(); }));
    // The note is read from the section the sheet built itself. A section of another type gives
    // null and stops the test at the next check.
    const auto* section =
        dynamic_cast<const QYPrintDocumentSectionDefault*>(sheet.printDocument()->sections().front().get());
    ASSERT_TRUE(section);
    ASSERT_FALSE(section->columnsNote.isEmpty()) << "more columns than any page holds";
    // Waited for separately, because a completed layout does not by itself mean that the label
    // already has its new text.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return sheet.pageCountLabel()->text().contains(section->columnsNote); }))
        << sheet.pageCountLabel()->text().toStdString();
    // The first layout, replaced by the change of columns, may start only now on a busy machine; it
    // lets go of its document on the main thread, which must still be running then.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return replaced.expired(); }));
}
