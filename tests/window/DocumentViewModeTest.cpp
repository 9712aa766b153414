/*
 * Checks the two forms of a window's document list, one column of cells or a table with a header:
 * the titles and width calculations behind them, switching by code and by menu action, and the
 * room each table column gets. The chosen form is kept in the user defaults under "ViewMode",
 * which outlive a window, so the fixture clears that key before and after each of its tests. The
 * window tests save their documents first, then build the window and run the event loop until tree
 * and list have loaded, and only then look at the columns.
 */
#include "window/DocumentViewMode.h"
#include "window/DocumentListModel.h"
#include "window/DocumentRowDelegate.h"
#include "window/DocumentTableHeader.h"
#include "window/LibraryWindow.h"
#include "window/MainViewController.h"

#include "../library/LibraryFixture.h"

#include "foundation/Decimal.h"
#include "foundation/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace {

class DocumentViewModeTest : public librarytest::LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        // A stored form decides how the next window starts. Without one it starts as a list, which
        // the first checks of the tests below count on.
        UserDefaults::standard().removeObject(QStringLiteral("ViewMode"));
    }
    void TearDown() override
    {
        UserDefaults::standard().removeObject(QStringLiteral("ViewMode"));
        // A failed assertion in SetUp still leads here, so the library may be null.
        if (library)
            library->close();
        LibraryFixture::TearDown();
    }
    QYTabrinoLibraryPtr library;
};

} // namespace

// The table's amount titles name the currency, in the wording of their formats.
TEST(DocumentViewModeTitles, NameTheCurrency)
{
    EXPECT_EQ(DocumentViewMode::amountTitle(QStringLiteral("EUR")), QStringLiteral("Amount in EUR"));
    EXPECT_EQ(DocumentViewMode::taxTitle(QStringLiteral("EUR")), QStringLiteral("Tax in EUR"));
    EXPECT_EQ(DocumentViewMode::netTitle(QStringLiteral("CHF")), QStringLiteral("Net in CHF"));
    // At a width of 300 the two settings of the flag leave 260 and 160, that is 40 and 140 less
    // than the full width.
    EXPECT_EQ(DocumentRowDelegate::providerWidth(300, true), 260);
    EXPECT_EQ(DocumentRowDelegate::providerWidth(300, false), 160);
    // The text never runs into the amount at the right, however wide the amount is.
    EXPECT_EQ(DocumentRowDelegate::textWidth(300, true, 20), 260);
    EXPECT_EQ(DocumentRowDelegate::textWidth(300, true, 90), 196);
    EXPECT_EQ(DocumentRowDelegate::textWidth(300, false, 90), 160);
    EXPECT_EQ(DocumentRowDelegate::textWidth(100, true, 150), 0);
}

// The list with cells shows one column without header; the table all columns under a header whose
// amount column names the library's currency. Switching stores the mode and leaves the stored
// order of the list alone.
TEST_F(DocumentViewModeTest, SwitchBetweenListAndTable)
{
    // The values vary with i so that the pictures show every state of a row. The gross runs from
    // 10 to 59 in steps of 7, and one document is in USD to show that the header keeps to the
    // library's currency.
    for (int i = 0; i < 8; ++i) {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        doc->setValue(QStringLiteral("title"), QStringLiteral("Invoice %1").arg(100 + i));
        doc->setValue(QStringLiteral("gross"), QVariant::fromValue(Decimal(qint64(10 + 7 * i))));
        doc->setValue(QStringLiteral("currencyCode"), i == 3 ? QStringLiteral("USD") : QStringLiteral("EUR"));
        doc->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 3, 1 + i), QTime(12, 0), Qt::UTC));
        doc->setValue(QStringLiteral("star"), i % 3 == 0);
        doc->setValue(QStringLiteral("confirmed"), i % 4 != 1);
        // The document refers to its contact by uid, so one is set only when assignByTitle gives
        // back a record.
        if (BaseSchema* contact = doc->assignByTitle(QStringLiteral("ContactSchema"),
                                                     i % 2 ? QStringLiteral("Stadtwerke") : QStringLiteral("Acme")))
            doc->setValue(QStringLiteral("contact"), contact->uid());
    }
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    // Set before the window is built and compared again at the end: ascending is the stored order
    // that sorting by the header must not overwrite.
    UserDefaults::standard().setValue(QStringLiteral("sortByField"), QStringLiteral("gross"));
    UserDefaults::standard().setValue(QStringLiteral("sortAscending"), true);

    LibraryWindow window(library->moc(), {});
    window.finishLoading();
    window.resize(900, 420);
    window.show();
    // Not loading could also be true before the first load has begun, so the wait asks for an
    // applied tree and all eight rows as well.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return window.controller()->treesApplied() > 0 && !window.documents()->isLoading()
               && window.documents()->rowCount() == 8;
    }));
    auto* mode = window.findChild<DocumentViewMode*>();
    ASSERT_TRUE(mode);
    QTableView* table = window.documentList();
    auto* rows = qobject_cast<DocumentRowDelegate*>(table->itemDelegateForColumn(DocumentListModel::TitleColumn));
    ASSERT_TRUE(rows);

    EXPECT_EQ(mode->mode(), DocumentViewMode::List);
    EXPECT_TRUE(rows->cellMode());
    EXPECT_FALSE(table->horizontalHeader()->isVisible());
    EXPECT_TRUE(table->isColumnHidden(DocumentListModel::AmountColumn));
    EXPECT_FALSE(table->isColumnHidden(DocumentListModel::TitleColumn));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QApplication::processEvents();
    ASSERT_TRUE(table->grab().save(folder + QStringLiteral("/document-list-cells.png")));

    // The switch works at once: the stored value, the delegate, the header and the hidden columns
    // are all checked without running the event loop.
    mode->setMode(DocumentViewMode::Table);
    EXPECT_EQ(DocumentViewMode::stored(), DocumentViewMode::Table);
    EXPECT_FALSE(rows->cellMode());
    EXPECT_TRUE(table->horizontalHeader()->isVisible());
    EXPECT_FALSE(table->isColumnHidden(DocumentListModel::AmountColumn));
    auto* header = qobject_cast<DocumentTableHeader*>(table->horizontalHeader());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->sectionTitle(DocumentListModel::AmountColumn), QStringLiteral("Amount in EUR"));
    EXPECT_EQ(header->sectionTitle(DocumentListModel::TitleColumn), QStringLiteral("Title"));
    // The headers sort the table.
    table->sortByColumn(DocumentListModel::AmountColumn, Qt::DescendingOrder);
    // Sorting loads the list anew, so the rows are read only once that is done. Descending by
    // gross puts i = 7 on top, with 10 + 7 * 7 = 59 and the title "Invoice 107".
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !window.documents()->isLoading(); }));
    EXPECT_EQ(window.documents()->rowAt(0)->text("title"), QStringLiteral("Invoice 107"));
    QApplication::processEvents();
    ASSERT_TRUE(table->grab().save(folder + QStringLiteral("/document-table.png")));

    mode->setMode(DocumentViewMode::List);
    EXPECT_EQ(DocumentViewMode::stored(), DocumentViewMode::List);
    EXPECT_TRUE(table->isColumnHidden(DocumentListModel::AmountColumn));
    // The header sorted by the same field but descending, so the direction is what would give away
    // an overwritten order: it must still be ascending.
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("sortByField")), QStringLiteral("gross"));
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("sortAscending")), true);
    // The fixture clears only "ViewMode", so these two keys have to be removed here or they would
    // set the order in later tests.
    UserDefaults::standard().removeObject(QStringLiteral("sortByField"));
    UserDefaults::standard().removeObject(QStringLiteral("sortAscending"));
}

// The View menu's items switch the list to its table and back (also by their keys); the shown form
// is checked.
TEST_F(DocumentViewModeTest, TheViewMenusItemsSwitchTheForm)
{
    DocumentSchema::zqMakeDocumentSchema(library->moc().get())
        ->setValue(QStringLiteral("title"), QStringLiteral("Invoice"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    LibraryWindow window(library->moc(), {});
    window.finishLoading();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return window.controller()->treesApplied() > 0 && !window.documents()->isLoading(); }));
    auto* mode = window.findChild<DocumentViewMode*>();
    ASSERT_TRUE(mode);
    QAction* list = mode->modeAction(DocumentViewMode::List);
    QAction* table = mode->modeAction(DocumentViewMode::Table);
    EXPECT_EQ(list->text(), u"as List");
    EXPECT_EQ(table->text(), u"as Table");
    EXPECT_TRUE(list->isChecked());
    EXPECT_FALSE(table->isChecked());
    EXPECT_TRUE(window.actions().contains(table)); // its key works in the window

    table->trigger();
    EXPECT_EQ(mode->mode(), DocumentViewMode::Table);
    EXPECT_EQ(DocumentViewMode::stored(), DocumentViewMode::Table);
    EXPECT_TRUE(window.documentList()->horizontalHeader()->isVisible());
    // The two actions exclude each other: checking one must uncheck the other, whichever way the
    // form was changed.
    EXPECT_TRUE(table->isChecked());
    EXPECT_FALSE(list->isChecked());

    list->trigger();
    EXPECT_EQ(mode->mode(), DocumentViewMode::List);
    EXPECT_FALSE(window.documentList()->horizontalHeader()->isVisible());
    EXPECT_TRUE(list->isChecked());
}

// The table shows all its columns in a window of usual width, whether it was the stored form at the
// start or chosen from the list: its pane takes the room the page beside it spares, each column is
// as wide as its title with the sort arrow beside it, the title gets the rest.
TEST_F(DocumentViewModeTest, TheTableShowsEveryColumnWithRoomForTheSortArrow)
{
    DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    doc->setValue(QStringLiteral("title"), QStringLiteral("Invoice"));
    doc->setValue(QStringLiteral("gross"), QVariant::fromValue(Decimal(qint64(1234567))));
    doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    for (const bool storedTable : {true, false}) {
        SCOPED_TRACE(storedTable ? "stored as table" : "switched from the list");
        // Written before the window is built, since the window takes its form from it: 1 starts as
        // a table, 0 as a list. In the first pass setMode is not called, so the stored value alone
        // must bring up the table.
        UserDefaults::standard().setValue(QStringLiteral("ViewMode"), storedTable ? 1 : 0);
        LibraryWindow window(library->moc(), {});
        window.finishLoading();
        window.resize(1400, 500);
        window.show();
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return window.controller()->treesApplied() > 0 && !window.documents()->isLoading(); }));
        auto* mode = window.findChild<DocumentViewMode*>();
        ASSERT_TRUE(mode);
        if (!storedTable)
            mode->setMode(DocumentViewMode::Table);
        QTableView* table = window.documentList();
        QHeaderView* header = table->horizontalHeader();
        // The widths settle only in the event loop. Until then the title column can still fill the
        // whole viewport, as it does in the list, and measuring would be too early.
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return header->sectionSize(DocumentListModel::TitleColumn) < table->viewport()->width(); }));
        const QFontMetrics metrics(header->font());
        int total = 0;
        for (int column = 0; column < DocumentListModel::ColumnCount; ++column) {
            const QString title = qobject_cast<DocumentTableHeader*>(header)->sectionTitle(column);
            // The title and an arrow as high as the header beside it.
            EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(title) + header->height() / 2)
                << title.toStdString();
            total += header->sectionSize(column);
        }
        EXPECT_GE(header->sectionSize(DocumentListModel::TitleColumn), 220);
        // The widths together must fit the viewport, or the last columns could be reached only by
        // scrolling sideways.
        EXPECT_LE(total, table->viewport()->width());
        QApplication::processEvents();
        if (storedTable) {
            ASSERT_TRUE(window.grab().save(QCoreApplication::applicationDirPath()
                                           + QStringLiteral("/screenshots/document-table-window.png")));
        }
    }
}
