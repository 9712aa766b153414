#include "window/LibraryWindow.h"
#include "window/DocumentListModel.h"
#include "window/DocumentRowDelegate.h"
#include "window/DocumentViewMode.h"
#include "window/MainViewController.h"
#include "window/QYDashboardViewController.h"
#include "window/QYTreeController.h"
#include "window/SourceTreeModel.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "model/AttributeKeys.h"
#include "model/ContactSchema.h"
#include "model/SettingsSchema.h"

#include "../library/LibraryFixture.h"

#include "DashboardPage.h"
#include "TranslationTable.h"

#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"
#include "foundation/Localization.h"
#include "import/script/JavascriptFakeAPI.h"
#include "library/DocumentCounter.h"
#include "library/NewLibraryCreator.h"
#include "library/SampleLibrary.h"
#include "model/SyncServices.h"

#include "foundation/ModifierKeys.h"
#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include "kit/DarkPalette.h"
#include "kit/ImageDrawing.h"
#include "kit/YQColorImageCache.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using librarytest::LibraryFixture;

const QHash<int, QStringList> kNames = {
    {1,
     {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"), QStringLiteral("April"),
      QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"), QStringLiteral("August"),
      QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")}},
    {3, {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")}}};

class LibraryWindowTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The source list's selection and open groups of an earlier test in this process.
        for (const char* key : {"QYOutlineSelection", "QYOutlineExpansionArray"})
            UserDefaults::standard().removeObject(QString::fromLatin1(key));
        library = open(computerA);
        ASSERT_TRUE(library);
    }

    // Documents made as an import would leave them: a title, a date, an amount and a contact.
    void generate(int count)
    {
        static const char* const contacts[] = {"Acme Office Supplies", "Bolt Energy", "Café Central", "Stadtwerke",
                                               "Northwind Travel"};
        static const char* const subjects[] = {"Invoice", "Receipt", "Credit note", "Subscription", "Order"};
        ManagedObjectContext* moc = library->moc().get();
        for (int i = 0; i < count; ++i) {
            DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
            const QString contact = QString::fromUtf8(contacts[i % 5]);
            doc->setValue(
                QStringLiteral("title"),
                QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(subjects[(i / 5) % 5]), contact).arg(1000 + i));
            doc->setValue(QStringLiteral("gross"), QVariant::fromValue(Decimal(qint64(12 + (i * 37) % 900))));
            doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
            doc->setValue(QStringLiteral("date"),
                          QDateTime(QDate(2024, 1 + i % 12, 1 + i % 27), QTime(12, 0), Qt::UTC));
            doc->setValue(QStringLiteral("star"), i % 7 == 0);
            doc->setValue(QStringLiteral("confirmed"), i % 3 != 0);
            if (BaseSchema* record = doc->assignByTitle(QStringLiteral("ContactSchema"), contact))
                doc->setValue(QStringLiteral("contact"), record->uid());
        }
        ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    }

    testing::AssertionResult settled(LibraryWindow& window)
    {
        if (testsupport::pumpUntil([&] {
                return window.controller()->treesApplied() > 0 && !window.controller()->isBuilding()
                       && !window.documents()->isLoading();
            }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "trees applied " << window.controller()->treesApplied() << ", building "
               << window.controller()->isBuilding() << ", list loading " << window.documents()->isLoading();
    }

    // Replaces the library by a sample library of 250 documents, as the sample-data script makes it.
    void openSampleLibrary()
    {
        library->close();
        library.reset();
        package = root.filePath(QStringLiteral("Sample.papyrant"));
        StateCreate state;
        state.currency = QStringLiteral("EUR");
        state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
        state.taxRates.insert(QStringLiteral("7"), TaxRate{7});
        ASSERT_TRUE(NewLibraryCreator::preparePackageFolder(package));
        ASSERT_TRUE(generateFakeData(package, state.currency, state.taxRates,
                                     NewLibraryCreator::initialChanges(state, currentDeviceId()),
                                     [](int count, const QString& currency, const QList<double>& rates) {
                                         JavascriptFakeAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR),
                                                               JavascriptApi::kDefaultTimeLimit, QStringLiteral("en"));
                                         return api.createFakeContent(count, currency, rates);
                                     }));
        library = open(computerA);
        ASSERT_TRUE(library);
    }

    static QString screenshotPath(const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return folder + u'/' + name;
    }

    QYTabrinoLibraryPtr library;
};

} // namespace

TEST_F(LibraryWindowTest, SelectSearchFilterSortTrashAndRestore)
{
    generate(12);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.finishLoading(); // once only
    window.show();
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.selectedNodeUid(), QStringLiteral("all"));
    EXPECT_EQ(window.documents()->rowCount(), 12);
    EXPECT_EQ(window.rightPane()->currentIndex(), 2); // the dashboard over all listed documents

    // The contacts became nodes of the tree.
    ASSERT_TRUE(window.tree()->indexOfUid(QStringLiteral("contacts")).isValid());
    EXPECT_EQ(window.tree()->rowCount(window.tree()->indexOfUid(QStringLiteral("contacts"))), 6);

    // A node of its own: the starred documents (0, 7).
    ASSERT_TRUE(window.selectNode(QStringLiteral("filter/starred")));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.documents()->rowCount(), 2);
    // Group headers cannot be selected.
    EXPECT_FALSE(window.selectNode(QStringLiteral("contacts")));

    ASSERT_TRUE(window.selectNode(QStringLiteral("all")));
    window.setSearchString(QStringLiteral("cafe"));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.documents()->rowCount(), 2); // the documents of Café Central (2, 7)

    window.setSearchString(QString());
    window.chooseFilter(FilterMenus::Features, 6); // "Starred"
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.documents()->rowCount(), 2);
    window.chooseFilter(FilterMenus::Features, 0); // "All"
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.documents()->rowCount(), 12);

    window.documentList()->sortByColumn(DocumentListModel::AmountColumn, Qt::DescendingOrder);
    ASSERT_TRUE(settled(window));
    const Decimal first = window.documents()->rowAt(0)->value(QStringLiteral("gross")).value<Decimal>();
    const Decimal last = window.documents()->rowAt(11)->value(QStringLiteral("gross")).value<Decimal>();
    EXPECT_GT(first, last);

    // Trash the first row: it leaves the list and shows in the trash, and comes back from there.
    window.documentList()->selectRow(0);
    EXPECT_EQ(window.rightPane()->currentIndex(), 1); // one document: its detail
    const QString trashed = window.documents()->uidAt(0);
    EXPECT_EQ(window.trashSelected(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.documents()->rowCount() == 11; }));
    ASSERT_TRUE(window.selectNode(QStringLiteral("journal/trash")));
    ASSERT_TRUE(settled(window));
    ASSERT_EQ(window.documents()->rowCount(), 1);
    EXPECT_EQ(window.documents()->uidAt(0), trashed);
    window.documentList()->selectRow(0);
    EXPECT_EQ(window.restoreSelected(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.documents()->rowCount() == 0; }));
    EXPECT_EQ(window.rightPane()->currentIndex(), 0); // the placeholder of an empty list

    // The badges arrive from the counting queue: 4 unconfirmed documents (0, 3, 6, 9).
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.controller()->badgePasses() > 0; }));
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return window.tree()->data(window.tree()->indexOfUid(QStringLiteral("filter/inbox")),
                                   SourceTreeModel::BadgeRole)
               == QStringLiteral("4");
    }));
}

TEST_F(LibraryWindowTest, ALibraryWithoutDocumentsShowsHowToImportInPlaceOfTheList)
{
    LibraryWindow window(library, kNames);
    // The program's session counts the documents for its window.
    DocumentCounter counter(library, [&](qint64 count) { window.setDocumentCount(count); });
    counter.countDocuments();
    window.setDocumentCount(counter.count());
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    EXPECT_TRUE(window.showsEmptyLibrary());

    // The trash keeps its own, empty list.
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectTreeNode, QStringLiteral("journal/trash"));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !window.showsEmptyLibrary(); }));
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectTreeNode, QStringLiteral("all"));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return window.showsEmptyLibrary(); }));

    // The first document brings the list back.
    generate(1);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !window.showsEmptyLibrary(); }));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return window.documents()->rowCount() == 1; }));
}

TEST_F(LibraryWindowTest, SelectionAndExpansionAreKeptAcrossStarts)
{
    generate(5);
    const auto expanded = [](LibraryWindow& window, const char* uid) {
        return window.sourceList()->isExpanded(window.tree()->indexOfUid(QString::fromLatin1(uid)));
    };
    QString contact;
    {
        LibraryWindow window(library->moc(), kNames);
        window.finishLoading();
        window.show();
        ASSERT_TRUE(settled(window));
        // A first start: all documents, the four groups open.
        EXPECT_EQ(window.selectedNodeUid(), QStringLiteral("all"));
        for (const char* group : {"journal", "contacts", "categories", "tags"})
            EXPECT_TRUE(expanded(window, group)) << group;
        window.sourceList()->collapse(window.tree()->indexOfUid(QStringLiteral("journal")));
        contact = window.tree()
                      ->nodeAt(window.tree()->index(0, 0, window.tree()->indexOfUid(QStringLiteral("contacts"))))
                      ->uid();
        ASSERT_TRUE(window.selectNode(contact));
        ASSERT_TRUE(settled(window));
        EXPECT_EQ(window.documents()->rowCount(), 1);

        // A node asked to be opened is selected with the next tree, not before.
        NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldOpenTreeItem, QStringLiteral("filter/recent"));
        EXPECT_EQ(window.selectedNodeUid(), contact);
        const int trees = window.controller()->treesApplied();
        window.controller()->updateContent(true);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return window.controller()->treesApplied() > trees; }));
        EXPECT_EQ(window.selectedNodeUid(), QStringLiteral("filter/recent"));
        // A rebuilt tree keeps what the user opened and closed.
        EXPECT_FALSE(expanded(window, "journal"));
        EXPECT_TRUE(expanded(window, "contacts"));
        ASSERT_TRUE(window.selectNode(contact));
    }
    LibraryWindow again(library->moc(), kNames);
    again.finishLoading();
    again.show();
    ASSERT_TRUE(settled(again));
    EXPECT_EQ(again.selectedNodeUid(), contact);
    EXPECT_EQ(again.documents()->rowCount(), 1);
    EXPECT_FALSE(expanded(again, "journal"));
    EXPECT_TRUE(expanded(again, "tags"));
}

namespace {

// The items of a menu as "title (off) (on)" lines joined by "|".
QString menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"))
                     + (action->isChecked() ? QStringLiteral(" (on)") : QString()));
    delete menu;
    return texts.join(u'|');
}

} // namespace

TEST_F(LibraryWindowTest, SourceListCommandsChangeTheRecordsBehindTheRows)
{
    generate(5);
    LibraryWindow window(library->moc(), kNames);
    QStringList asked;
    bool answer = false;
    window.setConfirmation([&](const QString& message, const QString&) {
        asked.append(message);
        return answer;
    });
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    const auto treeChanged = [&](const std::function<bool()>& condition) {
        return testsupport::pumpUntil([&] { return !window.controller()->isBuilding() && condition(); });
    };
    const auto record = [&](const QString& uid) {
        return BaseSchema::zqGetRecord<BaseSchema>(library->moc().get(), uid);
    };

    // A new contact: its row is selected and its title edited once the tree has it; the edited
    // title renames the record.
    EXPECT_EQ(menuTexts(window.makeTreeMenu(QStringLiteral("contacts"), &window)), QStringLiteral("New Contact"));
    window.runTreeCommand(TreeCommands::Action::AddContact, QStringLiteral("contacts"));
    ASSERT_TRUE(treeChanged(
        [&] { return window.tree()->rowCount(window.tree()->indexOfUid(QStringLiteral("contacts"))) == 7; }));
    const QString made = window.selectedNodeUid();
    ASSERT_TRUE(record(made));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.sourceList()->viewport()->findChild<QLineEdit*>(); }));
    ASSERT_TRUE(window.tree()->setData(window.tree()->indexOfUid(made), QStringLiteral("Zeta Imports")));
    EXPECT_EQ(record(made)->value(QStringLiteral("title")).toString(), QStringLiteral("Zeta Imports"));

    // Archive from the row's menu: the row is dimmed and offers Unarchive; with the switch on,
    // archived records leave the tree.
    EXPECT_EQ(menuTexts(window.makeTreeMenu(made, &window)), QStringLiteral("Archive|Rename|Delete"));
    window.runTreeCommand(TreeCommands::Action::ToggleArchive, made);
    ASSERT_TRUE(treeChanged(
        [&] { return window.tree()->data(window.tree()->indexOfUid(made), SourceTreeModel::DimmedRole).toBool(); }));
    EXPECT_EQ(menuTexts(window.makeTreeMenu(made, &window)), QStringLiteral("Unarchive|Rename|Delete"));
    window.archivedButton()->click();
    EXPECT_TRUE(window.archivedButton()->isChecked());
    ASSERT_TRUE(treeChanged([&] { return !window.tree()->indexOfUid(made).isValid(); }));
    window.archivedButton()->click();
    ASSERT_TRUE(treeChanged([&] { return window.tree()->indexOfUid(made).isValid(); }));
    window.runTreeCommand(TreeCommands::Action::ToggleArchive, made);
    EXPECT_FALSE(record(made)->zqIsArchived());

    // Deleting asks with the record's title; "Cancel" keeps it.
    window.runTreeCommand(TreeCommands::Action::Delete, made);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Are you sure you want to delete \"Zeta Imports\"?")});
    EXPECT_TRUE(record(made));
    answer = true;
    window.runTreeCommand(TreeCommands::Action::Delete, made);
    EXPECT_FALSE(record(made));
    ASSERT_TRUE(treeChanged([&] { return !window.tree()->indexOfUid(made).isValid(); }));

    // The recent imports' two modes, checked by the reset moment; a library without tags offers no
    // new tag.
    EXPECT_EQ(menuTexts(window.makeTreeMenu(QStringLiteral("filter/recent"), &window)),
              QStringLiteral("Reset List|Last 24h group (on)"));
    window.runTreeCommand(TreeCommands::Action::ResetRecentList, QStringLiteral("filter/recent"));
    EXPECT_NE(SettingsSchema::zqSingleton(library->moc().get())->value(QStringLiteral("sImportDateRecent")).toDouble(),
              0);
    EXPECT_EQ(menuTexts(window.makeTreeMenu(QStringLiteral("filter/recent"), &window)),
              QStringLiteral("Reset List (on)|Last 24h group"));
    ASSERT_TRUE(treeChanged([&] { return window.selectedNodeUid() == QStringLiteral("filter/recent"); }));
    SettingsSchema::zqSingleton(library->moc().get())->setValue(QStringLiteral("sShowTag"), false);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    EXPECT_EQ(menuTexts(window.makeTreeMenu(QStringLiteral("tags/unassigned"), &window)),
              QStringLiteral("New Tag (off)"));
    EXPECT_TRUE(menuTexts(window.makeTreeMenu(QStringLiteral("all"), &window)).isEmpty());

    // The journal's grouping: weeks chosen, weeks checked.
    auto* journal = new QMenu;
    window.fillJournalMenu(journal);
    EXPECT_EQ(menuTexts(journal),
              QStringLiteral("journal.months (on)|journal.quarters|journal.thirds|journal.halves|journal.weeks"));
    journal = new QMenu;
    window.fillJournalMenu(journal);
    journal->actions().last()->trigger();
    delete journal;
    EXPECT_EQ(SettingsSchema::zqSingleton(library->moc().get())->zqJournal(), 52);
    journal = new QMenu;
    window.fillJournalMenu(journal);
    EXPECT_TRUE(menuTexts(journal).endsWith(QStringLiteral("journal.weeks (on)")));
}

TEST_F(LibraryWindowTest, ConfirmingFromTheProgramsMenuMovesOnToTheNextDocumentToReview)
{
    generate(12); // 0, 3, 6 and 9 are not confirmed
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    const auto confirmed = [&](int row) {
        return window.documents()->rowAt(row)->value(QStringLiteral("confirmed")).toBool();
    };
    int first = -1, second = -1;
    for (int row = 0; row < window.documents()->rowCount() && second < 0; ++row)
        if (!confirmed(row))
            (first < 0 ? first : second) = row;
    ASSERT_GE(second, 0);
    const QString next = window.documents()->uidAt(second);

    // The list's context menu offers what the chosen document allows; confirming there keeps the
    // selection.
    window.documentList()->selectRow(first);
    EXPECT_FALSE(menuTexts(window.makeListMenu(&window)).contains(QStringLiteral("list.report")))
        << "no report without the program's report module";
    QStringList reported;
    window.setDocumentOutput({[&](const QStringList& uids) { reported = uids; }, [](const QStringList&) {}});
    const QString menu = menuTexts(window.makeListMenu(&window));
    EXPECT_TRUE(menu.contains(QStringLiteral("|list.report|list.print (off)|"))) << "a document without a file";
    std::unique_ptr<QMenu> listMenu(window.makeListMenu(&window));
    for (QAction* action : listMenu->actions())
        if (action->text() == QStringLiteral("list.report"))
            action->trigger();
    EXPECT_EQ(reported, QStringList{window.documents()->uidAt(first)});
    EXPECT_TRUE(menu.startsWith(QStringLiteral("list.confirm|"))) << menu.toStdString();
    EXPECT_TRUE(menu.contains(QStringLiteral("|list.unconfirm (off)|"))) << menu.toStdString();
    EXPECT_TRUE(menu.contains(QStringLiteral("|list.trash|"))) << menu.toStdString();
    EXPECT_FALSE(menu.contains(QStringLiteral("list.restore"))) << menu.toStdString();
    const QString chosen = window.documents()->uidAt(first);
    EXPECT_EQ(window.confirmSelected(false, false), 1);
    ASSERT_TRUE(settled(window));
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        const QModelIndexList rows = window.documentList()->selectionModel()->selectedRows();
        return rows.size() == 1 && window.documents()->uidAt(rows.first().row()) == next;
    }));
    EXPECT_TRUE(document(*library, chosen)->value(QStringLiteral("confirmed")).toBool());

    // From the context menu the selection stays, also once the list has fetched the change.
    window.confirmSelected(false, true);
    ASSERT_TRUE(settled(window));
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        const QModelIndexList rows = window.documentList()->selectionModel()->selectedRows();
        return settled(window) && rows.size() == 1 && window.documents()->uidAt(rows.first().row()) == next;
    }));
    EXPECT_TRUE(document(*library, next)->value(QStringLiteral("confirmed")).toBool());
}

namespace {

struct HeldKeys : ModifierKeyProvider
{
    Qt::KeyboardModifiers held = Qt::NoModifier;
    std::optional<Qt::KeyboardModifiers> currentEventModifiers() const override { return held; }
};

} // namespace

TEST_F(LibraryWindowTest, TheProgramsCommandsTakeTheLibrarysSettingsAndTheShownNode)
{
    generate(6); // 0 and 3 are not confirmed
    SettingsSchema* settings = library->settingsShare();
    settings->setValue(QStringLiteral("sShowPayment"), true);
    settings->setValue(QStringLiteral("sPaymentDateSignificant"), true);
    // Dated in one year and paid in another: the year filter follows the payment date.
    const int year = QDate::currentDate().year();
    ManagedObjectContext* moc = library->moc().get();
    const auto dated = [&](const QString& title, int dateYear, int paidYear) {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
        doc->setValue(QStringLiteral("title"), title);
        doc->setValue(QStringLiteral("confirmed"), true);
        doc->setValue(QStringLiteral("date"), QDateTime(QDate(dateYear, 6, 1), QTime(12, 0), Qt::UTC));
        doc->setValue(QStringLiteral("paymentDate"), QDateTime(QDate(paidYear, 6, 1), QTime(12, 0), Qt::UTC));
        return doc->uid();
    };
    dated(QStringLiteral("dated this year"), year, year - 2);
    const QString paidNow = dated(QStringLiteral("paid this year"), year - 2, year);
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    window.chooseFilter(FilterMenus::Period, 19); // the current year
    ASSERT_TRUE(settled(window));
    ASSERT_EQ(window.documents()->rowCount(), 1);
    EXPECT_EQ(window.documents()->uidAt(0), paidNow);
    window.chooseFilter(FilterMenus::Period, 0);
    ASSERT_TRUE(settled(window));

    // Confirm with Alt held marks the receipt paid as well, in a library that shows payments.
    auto keys = std::make_shared<HeldKeys>();
    ScopedService<ModifierKeyProvider> provider(keys);
    const auto unconfirmedRow = [&] {
        for (int row = 0; row < window.documents()->rowCount(); ++row)
            if (!document(*library, window.documents()->uidAt(row))->value(QStringLiteral("confirmed")).toBool())
                return row;
        return -1;
    };
    int row = unconfirmedRow();
    ASSERT_GE(row, 0);
    QString uid = window.documents()->uidAt(row);
    window.documentList()->selectRow(row);
    keys->held = Qt::AltModifier;
    EXPECT_EQ(window.confirmFromMenu(), 1);
    DocumentSchema* doc = document(*library, uid);
    EXPECT_TRUE(doc->value(QStringLiteral("confirmed")).toBool());
    EXPECT_EQ(doc->dateValue(QStringLiteral("paymentDate")), doc->dateValue(QStringLiteral("date")));
    ASSERT_TRUE(settled(window));

    // Without Alt, or in a library without payments, confirming leaves the payment alone.
    settings->setValue(QStringLiteral("sShowPayment"), false);
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    ASSERT_TRUE(settled(window));
    row = unconfirmedRow();
    ASSERT_GE(row, 0);
    uid = window.documents()->uidAt(row);
    window.documentList()->selectRow(row);
    EXPECT_EQ(window.confirmFromMenu(), 1);
    EXPECT_TRUE(document(*library, uid)->value(QStringLiteral("confirmed")).toBool());
    EXPECT_FALSE(document(*library, uid)->dateValue(QStringLiteral("paymentDate")).isValid());
    keys->held = Qt::NoModifier;

    // A new entry in a contact's node gets that contact.
    const QString contact = BaseSchema::recordWithTitle<ContactSchema>(moc, QStringLiteral("Bolt Energy"))->uid();
    ASSERT_TRUE(window.selectNode(contact));
    ASSERT_TRUE(settled(window));
    QStringList listed;
    for (int i = 0; i < window.documents()->rowCount(); ++i)
        listed << window.documents()->uidAt(i);
    window.newEntry();
    QString made;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        const QStringList selected = window.selectedUids();
        made = selected.size() == 1 && !listed.contains(selected.first()) ? selected.first() : QString();
        return !made.isEmpty();
    }));
    EXPECT_EQ(document(*library, made)->stringValue(QStringLiteral("contact")), contact);
    EXPECT_EQ(window.selectedNodeUid(), contact) << "the new document is not in the contact's node";
}

// A new entry made while the shown node is being fetched again is selected in that node: the rows
// of the fetch that began before its save come first and do not hold it yet.
TEST_F(LibraryWindowTest, ANewEntryMadeDuringAFetchIsSelectedInTheShownNode)
{
    generate(6);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    const QString contact =
        BaseSchema::recordWithTitle<ContactSchema>(library->moc().get(), QStringLiteral("Bolt Energy"))->uid();
    ASSERT_TRUE(window.selectNode(contact));
    ASSERT_TRUE(settled(window));
    const int listed = window.documents()->rowCount();

    const int fetches = window.documents()->wholeFetches();
    window.documents()->refresh();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.documents()->wholeFetches() > fetches; }));
    window.newEntry();
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.selectedNodeUid(), contact);
    EXPECT_EQ(window.documents()->rowCount(), listed + 1);
    const QStringList selected = window.selectedUids();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(document(*library, selected.first())->stringValue(QStringLiteral("contact")), contact);
}

TEST_F(LibraryWindowTest, TheSelectionStaysWhenTheShownNodeIsFetchedAgain)
{
    // A save here or a change from another computer fetches the shown node again: the documents
    // the user had selected stay selected (and shown in the detail), but another node starts afresh.
    generate(12);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    ASSERT_TRUE(window.selectNode(QStringLiteral("all")));
    ASSERT_TRUE(settled(window));
    const QString second = window.documents()->uidAt(2);
    const QString fifth = window.documents()->uidAt(5);
    window.documentList()->selectRow(2);
    window.documentList()->selectionModel()->select(window.documents()->index(5, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(window.selectedUids(), (QStringList{second, fifth}));

    QSignalSpy fetched(window.documents(), &DocumentListModel::rowsReady);
    window.documents()->refresh();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return fetched.count() > 0; }));
    QStringList kept = window.selectedUids();
    kept.sort();
    QStringList expected{second, fifth};
    expected.sort();
    EXPECT_EQ(kept, expected);

    ASSERT_TRUE(window.selectNode(QStringLiteral("filter/starred")));
    ASSERT_TRUE(settled(window));
    EXPECT_TRUE(window.selectedUids().isEmpty());
}

TEST_F(LibraryWindowTest, ClosingAWindowOfManyRowsTellsNoOneAboutEachRow)
{
    // Closing the window takes its list down at once: no reset, removal or change of the rows or of
    // their selection is announced on the way, which would cost a round through the view for each
    // of thousands of rows.
    generate(1500);
    auto window = std::make_unique<LibraryWindow>(library->moc(), kNames);
    window->finishLoading();
    window->show();
    ASSERT_TRUE(settled(*window));
    ASSERT_TRUE(window->selectNode(QStringLiteral("all")));
    ASSERT_TRUE(settled(*window));
    ASSERT_EQ(window->documents()->rowCount(), 1500);
    window->documentList()->selectAll();
    window->documentList()->scrollToBottom();
    QAbstractItemModel* rows = window->documents();
    QSignalSpy resets(rows, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy removals(rows, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy layouts(rows, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy selections(window->documentList()->selectionModel(), &QItemSelectionModel::selectionChanged);
    window.reset();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removals.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(selections.count(), 0);
}

TEST_F(LibraryWindowTest, TheImportProgressTakesThePlaceOfTheArchiveSwitch)
{
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    const struct
    {
        double max, value;
        bool bar, indeterminate, stop;
        int permille;
    } cases[] = {
        {3, 0, true, true, true, 0},     // started: no progress yet
        {3, 1, true, false, true, 333},  // a third done
        {0, 0, false, false, false, -1}, // the queue is empty
        {2, 2, false, false, false, -1}, // all done
    };
    for (const auto& c : cases) {
        window.showProgress(c.max, c.value);
        EXPECT_EQ(window.progressBar()->isVisible(), c.bar) << c.max << "/" << c.value;
        EXPECT_EQ(window.archivedButton()->isVisible(), !c.bar) << c.max << "/" << c.value;
        EXPECT_EQ(window.stopButton()->isVisible(), c.stop) << c.max << "/" << c.value;
        if (c.bar) {
            EXPECT_EQ(window.progressBar()->maximum() == 0, c.indeterminate) << c.max << "/" << c.value;
        }
        if (c.permille >= 0 && !c.indeterminate) {
            EXPECT_EQ(window.progressBar()->value(), c.permille);
        }
    }
    // While the import is being stopped the bar has no stop button.
    EXPECT_EQ(MainViewController::progressFor(3, 1, true), (MainViewController::Progress{false, true, true, 3, 1}));
}

TEST_F(LibraryWindowTest, SearchingTheClipboardsTextListsAllDocuments)
{
    generate(12);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    ASSERT_TRUE(window.selectNode(QStringLiteral("filter/starred")));
    ASSERT_TRUE(settled(window));
    QGuiApplication::clipboard()->setText(QStringLiteral("Bolt"));
    window.clipboardSearchAction()->trigger();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.selectedNodeUid() == QStringLiteral("all"); }));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.searchField()->text(), QStringLiteral("Bolt"));
    EXPECT_EQ(window.documents()->rowCount(), 3); // Bolt Energy's documents 1, 6 and 11
    // An empty clipboard clears the search.
    QGuiApplication::clipboard()->clear();
    window.showSearchUsingClipboard();
    EXPECT_TRUE(window.searchField()->text().isEmpty());
}

TEST_F(LibraryWindowTest, AnotherNodeStartsWithAnEmptySearch)
{
    generate(12);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    window.setSearchString(QStringLiteral("cafe"));
    ASSERT_TRUE(settled(window));
    ASSERT_EQ(window.documents()->rowCount(), 2);
    QSignalSpy searched(&window, &LibraryWindow::searchChanged);

    ASSERT_TRUE(window.selectNode(QStringLiteral("filter/starred")));
    ASSERT_TRUE(settled(window));
    EXPECT_TRUE(window.searchField()->text().isEmpty());
    EXPECT_EQ(window.documents()->rowCount(), 2); // all starred documents (0, 7), not only Café Central's
    ASSERT_EQ(searched.count(), 1);
    EXPECT_EQ(searched.first().first().toString(), QString());

    // The node shown again after a change of the tree keeps a search typed there.
    window.setSearchString(QStringLiteral("bolt"));
    ASSERT_TRUE(settled(window));
    generate(1);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.searchField()->text(), QStringLiteral("bolt"));
}

// A right click never changes the selection; its menu acts on the selection when it was opened on
// a selected row, and on the clicked row alone otherwise.
TEST_F(LibraryWindowTest, ARightClickKeepsTheSelectionAndItsMenuActsOnTheClickedRows)
{
    generate(12);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    QTableView* list = window.documentList();
    list->selectRow(2);
    list->selectionModel()->select(window.documents()->index(5, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QStringList selected = window.selectedUids();
    ASSERT_EQ(selected.size(), 2);
    const auto rowPoint = [&](int row) { return list->visualRect(window.documents()->index(row, 0)).center(); };
    const QString seventh = window.documents()->uidAt(7);

    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rowPoint(7));
    EXPECT_EQ(window.selectedUids(), selected);

    const auto starred = [&](const QString& uid) {
        return BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), uid)->value(attr::star).toBool();
    };
    // Chooses "flag" in the list's menu opened at the row.
    const auto flagFromMenuAt = [&](int row) {
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* action : menu->actions())
                if (action->text() == lc(QStringLiteral("list.flag")))
                    action->trigger();
            menu->close();
        });
        emit list->customContextMenuRequested(rowPoint(row));
    };
    const bool seventhBefore = starred(seventh);
    const bool secondBefore = starred(selected[0]);
    const bool fifthBefore = starred(selected[1]);
    flagFromMenuAt(7);
    EXPECT_NE(starred(seventh), seventhBefore);
    EXPECT_EQ(starred(selected[0]), secondBefore);
    EXPECT_EQ(starred(selected[1]), fifthBefore);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.selectedUids(), selected);

    flagFromMenuAt(2);
    EXPECT_EQ(starred(seventh), !seventhBefore);
    EXPECT_NE(starred(selected[0]), secondBefore);
    EXPECT_NE(starred(selected[1]), fifthBefore);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.selectedUids(), selected);
    EXPECT_EQ(window.chosenUids(), selected); // the menu's documents are forgotten once it closed
}

// The source list's rows show their images; the number of listed documents stays in the status
// bar whatever passing message it shows.
TEST_F(LibraryWindowTest, TheRowsShowTheirImagesAndTheStatusBarKeepsTheCount)
{
    Localization::installTable(translationTable("en"));
    generate(12);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    for (const char* uid :
         {"all", "filter/inbox", "filter/starred", "filter/recent", "journal/trash", "contacts/unassigned"}) {
        const QModelIndex index = window.tree()->indexOfUid(QString::fromLatin1(uid));
        ASSERT_TRUE(index.isValid()) << uid;
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull()) << uid;
    }

    ASSERT_TRUE(window.countLabel());
    EXPECT_TRUE(window.countLabel()->text().contains(QStringLiteral("12")))
        << window.countLabel()->text().toStdString();
    window.statusBar()->showMessage(QStringLiteral("a menu item's tip"));
    EXPECT_TRUE(window.countLabel()->isVisible());
    ASSERT_TRUE(window.selectNode(QStringLiteral("filter/starred")));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.countLabel()->text(), QStringLiteral("Documents: 2"));
    Localization::installTable({});
}

// The rows' images are template images: each is drawn as a shape in the colour of its title, the
// selection's text colour on the selected row, light and dark; each tint is made once.
TEST_F(LibraryWindowTest, TheSourceListDrawsItsImagesInTheColourOfTheirTitles)
{
    generate(3);
    const QPalette light = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    ASSERT_TRUE(window.selectNode(QStringLiteral("all")));
    ASSERT_TRUE(settled(window));
    QTreeView* list = window.sourceList();

    // The pixels of a row's image that have exactly one colour, and how many there are.
    const auto inkOf = [&](const char* uid) {
        const QModelIndex index = window.tree()->indexOfUid(QString::fromLatin1(uid));
        const QRect row = list->visualRect(index);
        // The image only, not the title beside it.
        const QImage shot = list->viewport()->grab(QRect(row.left(), row.top(), 20, row.height())).toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ++counts[shot.pixel(x, y)];
        return counts;
    };
    for (const QPalette& palette : {light, darkPalette()}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        const QPalette::ColorGroup group = window.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
        const QRgb selectedInk = palette.color(group, QPalette::HighlightedText).rgb();
        const QRgb ink = palette.color(group, QPalette::Text).rgb();
        EXPECT_GT(inkOf("all").value(selectedInk), 8) << palette.color(QPalette::Window).name().toStdString();
        for (const char* uid : {"filter/inbox", "filter/starred", "journal/trash"})
            EXPECT_GT(inkOf(uid).value(ink), 8) << uid;
        const auto& cache = YQColorImageCache::sharedCache().cache();
        ASSERT_TRUE(cache.contains(QStringLiteral("HomeTemplate")));
        const QStringList keys = cache.value(QStringLiteral("HomeTemplate")).keys();
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const QString& key) {
            return key.startsWith(colorKey(palette.color(group, QPalette::HighlightedText)));
        })) << keys.join(u' ').toStdString();
    }
    // Painted again, the rows take their tints from the cache.
    const auto tints = [] {
        qsizetype count = 0;
        for (const auto& byTint : YQColorImageCache::sharedCache().cache())
            count += byTint.size();
        return count;
    };
    list->viewport()->grab();
    const qsizetype made = tints();
    list->viewport()->grab();
    EXPECT_EQ(tints(), made);
    QApplication::setPalette(light);
}

TEST_F(LibraryWindowTest, TheToolbarHoldsTheImportMenuTheShareButtonAndTheSearchAndStaysShown)
{
    Localization::installTable(translationTable("en"));
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    // Until the program gives its commands the import menu has nothing to offer and there is no
    // share button.
    EXPECT_FALSE(window.importButton()->isEnabled());
    EXPECT_FALSE(window.shareButton()->isVisible());

    QStringList ran;
    window.setImportCommands({[&] { ran << QStringLiteral("files"); }, [&] { ran << QStringLiteral("folder"); },
                              [&] { ran << QStringLiteral("web"); }, [&] { ran << QStringLiteral("help"); }});
    EXPECT_TRUE(window.importButton()->isEnabled());
    QStringList titles;
    for (QAction* action : window.importMenu()->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator())
            action->trigger();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Files…"), QStringLiteral("Folder…"), QStringLiteral("Web Address…"),
                                   QStringLiteral("-"), QStringLiteral("How to Import")}));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("files"), QStringLiteral("folder"), QStringLiteral("web"),
                                QStringLiteral("help")}));
    // Given again, the menu is made anew; without the help page it has no separator.
    window.setImportCommands({[&] { ran << QStringLiteral("files again"); }, {}, {}, {}});
    ASSERT_EQ(window.importMenu()->actions().size(), 1);
    window.importMenu()->actions().first()->trigger();
    EXPECT_EQ(ran.last(), QStringLiteral("files again"));
    window.setImportCommands({[] {}, [] {}, [] {}, [] {}});

    // The share button acts on the press and hands itself over as the anchor of what it shows.
    QWidget* anchor = nullptr;
    window.setShareCommand([&](QWidget* from) { anchor = from; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.shareButton()->isVisible(); }));
    QTest::mousePress(window.shareButton(), Qt::LeftButton);
    EXPECT_EQ(anchor, window.shareButton());
    QTest::mouseRelease(window.shareButton(), Qt::LeftButton);

    // Import and share on the left, the search field on the right.
    QApplication::processEvents();
    EXPECT_LT(window.importButton()->x(), window.shareButton()->x());
    EXPECT_LT(window.shareButton()->x(), window.searchField()->x());
    EXPECT_GT(window.searchField()->x(), window.toolbar()->width() / 2);

    // The toolbar holds the window's commands: nothing offers to hide it, not even its context menu.
    EXPECT_FALSE(window.toolbar()->toggleViewAction()->isVisible());
    EXPECT_FALSE(window.toolbar()->toggleViewAction()->isEnabled());
    const std::unique_ptr<QMenu> popup(window.createPopupMenu());
    EXPECT_TRUE(!popup || popup->isEmpty());

    ASSERT_TRUE(window.toolbar()->grab().save(screenshotPath(QStringLiteral("library-toolbar.png"))));
    window.importMenu()->popup(window.importButton()->mapToGlobal(QPoint(0, window.importButton()->height())));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.importMenu()->isVisible(); }));
    ASSERT_TRUE(window.importMenu()->grab().save(screenshotPath(QStringLiteral("library-import-menu.png"))));
    window.importMenu()->hide();
    Localization::installTable({});
}

// The import menu opens on the press, below the button, and only while it is open does the window
// take pictures and scans from nearby devices.
TEST_F(LibraryWindowTest, TheImportMenuLetsNearbyDevicesDeliverOnlyWhileItIsOpen)
{
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    window.setImportCommands({[] {}, [] {}, [] {}, {}});
    QYMenuContinuityButton* button = window.importButton();
    ASSERT_TRUE(button);
    EXPECT_FALSE(window.allowContinuity());

    bool allowedWhileOpen = false;
    QWidget* popup = nullptr;
    QPoint menuAt;
    QTimer::singleShot(0, &window, [&] {
        allowedWhileOpen = window.allowContinuity();
        popup = QApplication::activePopupWidget();
        if (popup) {
            menuAt = popup->geometry().topLeft();
            popup->close();
        }
    });
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(popup, window.importMenu());
    EXPECT_TRUE(allowedWhileOpen);
    EXPECT_EQ(menuAt.y(), button->mapToGlobal(QPoint(0, button->height())).y() + QYMenuBaseButton::kMenuGap);
    EXPECT_FALSE(window.allowContinuity());
}

// The filter bar's buttons are menu buttons: the press opens the menu 6 pixels below the button's
// left edge wherever the button was pressed, takes the nearby devices' import away, and the chosen
// item filters the list and names itself on the button.
TEST_F(LibraryWindowTest, AFilterButtonOpensItsMenuBelowOnThePressAndItsItemFiltersTheList)
{
    generate(12);
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.resize(1200, 500);
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(settled(window));
    // A list column wide enough for the whole bar.
    QWidget* column = window.documentList();
    while (column && !qobject_cast<QSplitter*>(column->parentWidget()))
        column = column->parentWidget();
    ASSERT_TRUE(column);
    qobject_cast<QSplitter*>(column->parentWidget())->setSizes({560, 420});
    QApplication::processEvents();
    QYFilterButton* button = window.filterButton(FilterMenus::Features);
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Features ▾"));

    struct Seen
    {
        QWidget* popup = nullptr;
        QPoint menuAt;
        bool down = false;
        bool continuity = true;
    };
    // Presses the button at `at` and clicks the item `title` of the menu that opens.
    const auto pressAndChoose = [&](const QPoint& at, const QString& title) {
        Seen seen;
        window.setAllowContinuity(true);
        QTimer::singleShot(0, &window, [&] {
            seen.popup = QApplication::activePopupWidget();
            seen.down = button->isDown();
            seen.continuity = window.allowContinuity();
            auto* menu = qobject_cast<QMenu*>(seen.popup);
            if (!menu)
                return;
            seen.menuAt = menu->geometry().topLeft();
            menu->grab().save(screenshotPath(QStringLiteral("library-filter-menu.png")));
            const QList<QAction*> actions = menu->actions();
            const auto item =
                std::find_if(actions.begin(), actions.end(), [&](const QAction* a) { return a->text() == title; });
            if (item == actions.end())
                menu->close();
            else
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*item).center());
        });
        QTest::mousePress(button, Qt::LeftButton, {}, at);
        QTest::mouseRelease(button, Qt::LeftButton, {}, at);
        return seen;
    };

    const QPoint below = button->mapToGlobal(QPoint(0, button->height() + QYMenuBaseButton::kMenuGap));
    const Seen starred = pressAndChoose(QPoint(button->width() - 2, button->height() / 2), QStringLiteral("Starred"));
    EXPECT_EQ(starred.popup, button->menu());
    EXPECT_EQ(starred.menuAt, below);
    EXPECT_TRUE(starred.down);
    EXPECT_FALSE(starred.continuity);
    EXPECT_FALSE(button->isDown());
    EXPECT_FALSE(window.allowContinuity());
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.documents()->rowCount(), 2); // the starred documents (0, 7)
    EXPECT_EQ(button->text(), QStringLiteral("Starred ▾"));
    EXPECT_TRUE(button->isChecked()); // the press and release do not turn it off again
    ASSERT_TRUE(button->parentWidget()->grab().save(screenshotPath(QStringLiteral("library-filter-bar.png"))));

    const Seen all = pressAndChoose(QPoint(2, 2), QStringLiteral("All"));
    EXPECT_EQ(all.menuAt, below);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(window.documents()->rowCount(), 12);
    EXPECT_EQ(button->text(), QStringLiteral("Features ▾"));
    EXPECT_FALSE(button->isChecked());

    // Closed without a choice: the filter and the state stay as they were.
    const Seen closed = pressAndChoose(QPoint(2, 2), QString());
    EXPECT_EQ(closed.popup, button->menu());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(window.documents()->rowCount(), 12);
}

TEST_F(LibraryWindowTest, TheShownNodeIsTheSharedStateAndTheRecentImportsMarkTheirDuplicates)
{
    generate(3);
    ManagedObjectContext* moc = library->moc().get();
    DocumentSchema* duplicate = DocumentSchema::zqMakeDocumentSchema(moc);
    duplicate->setValue(QStringLiteral("title"), QStringLiteral("Found again"));
    duplicate->setValue(QStringLiteral("confirmed"), true);
    duplicate->setValue(QStringLiteral("statusCode"), 333);
    duplicate->setValue(QStringLiteral("importGroupDate"), QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    // The program's state takes over the node the window shows.
    auto state = std::make_shared<QYState>();
    window.setState(state);
    EXPECT_EQ(state->currentUid(), QStringLiteral("all"));

    auto* rows = dynamic_cast<DocumentRowDelegate*>(
        window.documentList()->itemDelegateForColumn(DocumentListModel::TitleColumn));
    ASSERT_TRUE(rows);
    const auto markOf = [&](const QString& uid) {
        for (int row = 0; row < window.documents()->rowCount(); ++row)
            if (window.documents()->uidAt(row) == uid)
                return rows->iconsAt(row).mark;
        return QStringLiteral("(not listed)");
    };
    EXPECT_EQ(markOf(duplicate->uid()), QString());

    ASSERT_TRUE(window.selectNode(QStringLiteral("filter/recent")));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(state->currentUid(), QStringLiteral("filter/recent"));
    EXPECT_EQ(markOf(duplicate->uid()), QStringLiteral("ListDuplicate"));

    // A rebuilt tree: the state still holds the shown node, alive and equal to the new tree's.
    const int applied = window.controller()->treesApplied();
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldUpdateTree, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.controller()->treesApplied() > applied; }));
    ASSERT_TRUE(settled(window));
    const QYTreeObjectPtr rebuilt = window.tree()->nodeAt(window.tree()->indexOfUid(QStringLiteral("filter/recent")));
    ASSERT_TRUE(rebuilt && state->currentTreeObject());
    EXPECT_TRUE(state->currentTreeObject()->isEqual(*rebuilt));
    EXPECT_EQ(markOf(duplicate->uid()), QStringLiteral("ListDuplicate"));
}

TEST_F(LibraryWindowTest, ScreenshotsLightAndDark)
{
    openSampleLibrary();
    ASSERT_FALSE(HasFatalFailure());
    Localization::installTable(translationTable("en"));
    LibraryWindow window(library->moc(), kNames);
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.controller()->badgePasses() > 0; }));
    window.documentList()->selectRow(2);
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("library-window-light.png"))));

    const QPalette light = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("library-window-dark.png"))));

    // The table form of the list, as the View menu switches to it.
    auto* mode = window.findChild<DocumentViewMode*>();
    ASSERT_TRUE(mode);
    mode->modeAction(DocumentViewMode::Table)->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("library-table-dark.png"))));
    QApplication::setPalette(light);
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("library-table-light.png"))));
    mode->modeAction(DocumentViewMode::List)->trigger();
    Localization::installTable({});
}

// The dashboard of the sample library as a user sees it in the window: every document (none
// selected) and the documents of one year selected, light and dark.
TEST_F(LibraryWindowTest, DashboardScreenshotsOfTheSampleLibrary)
{
    openSampleLibrary();
    ASSERT_FALSE(HasFatalFailure());
    Localization::installTable(translationTable("en"));
    const QPalette light = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    LibraryWindow window(library, kNames);
    window.resize(1500, 950);
    QYDashboardViewController* dashboard = window.dashboard();
    QString shown;
    int shownCount = 0;
    QObject::connect(dashboard, &QYDashboardViewController::summaryShown, dashboard, [&](const QString& json) {
        shown = json;
        ++shownCount;
    });
    window.finishLoading();
    window.show();
    ASSERT_TRUE(settled(window));
    // Until the page shows a summary given after `before` and has drawn it.
    const auto showsNew = [&](int before) {
        return testsupport::pumpUntil([&] { return shownCount > before && shown == dashboard->lastJson(); })
               && dashboardtest::painted(*dashboard);
    };
    const auto save = [&](const char* name) {
        EXPECT_TRUE(
            window.grab().save(screenshotPath(QStringLiteral("dashboard-sample-%1.png").arg(QLatin1String(name)))));
        EXPECT_TRUE(dashboard->grab().save(
            screenshotPath(QStringLiteral("dashboard-sample-%1-pane.png").arg(QLatin1String(name)))));
    };
    const auto count = [&] {
        return parseJson(shown.toUtf8()).value_or(QVariant()).toMap().value(QStringLiteral("count")).toInt();
    };

    ASSERT_EQ(window.rightPane()->currentWidget(), dashboard);
    // The page may be given the documents of the list before its first fetch (none) and show them
    // after it has settled; the wait is for the summary of every listed document.
    const int listed = window.documents()->rowCount();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return shown == dashboard->lastJson() && count() == listed; })
                && dashboardtest::painted(*dashboard))
        << "the page shows " << count() << " documents of " << listed << " listed, summaries " << shownCount;
    const int all = count();
    EXPECT_GT(all, 200);
    save("all-light");

    // The documents of the newest year in the list (sorted by date).
    DocumentListModel* documents = window.documents();
    const int rows = documents->rowCount();
    const auto yearOf = [&](int row) {
        return documents->rowAt(row)->value(QStringLiteral("date")).toDateTime().date().year();
    };
    int first = rows - 1;
    while (first > 0 && yearOf(first - 1) == yearOf(rows - 1))
        --first;
    int before = shownCount;
    window.documentList()->selectionModel()->select(
        QItemSelection(documents->index(first, 0), documents->index(rows - 1, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window.documentList()->scrollTo(documents->index(first, 0), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(showsNew(before));
    EXPECT_LT(count(), all);
    save("year-light");

    before = shownCount;
    QApplication::setPalette(darkPalette());
    ASSERT_TRUE(showsNew(before));
    save("year-dark");

    before = shownCount;
    window.documentList()->clearSelection();
    ASSERT_TRUE(showsNew(before));
    EXPECT_EQ(count(), all);
    save("all-dark");

    QApplication::setPalette(light);
    Localization::installTable({});
}

// A window narrower than the usual first size (a screen at twice the scale) keeps the source
// list at its starting width and the list wide enough for its titles; the right pane gives up the
// room, as far as the page it shows needs (not the widest page it holds).
TEST_F(LibraryWindowTest, ANarrowWindowKeepsTheSourceListAndTheListWideEnoughForTheirTitles)
{
    Localization::installTable(translationTable("en"));
    generate(12);
    std::optional<int> sourceWidth;
    for (const QSize size : {QSize(1400, 860), QSize(864, 486)}) {
        SCOPED_TRACE(size.width());
        LibraryWindow window(library->moc(), kNames);
        // A page of the right pane that is not shown and needs more room than the window has
        // (as the dashboard beside the detail).
        auto* wide = new QWidget;
        (new QHBoxLayout(wide))->addSpacing(700);
        window.rightPane()->addWidget(wide);
        window.rightPane()->setCurrentWidget(wide);
        window.rightPane()->setCurrentIndex(0);
        window.resize(size);
        window.finishLoading();
        window.show();
        ASSERT_TRUE(settled(window));
        window.documentList()->selectRow(0);
        QApplication::processEvents();
        ASSERT_EQ(window.width(), size.width());
        if (!sourceWidth)
            sourceWidth = window.sourceList()->width();
        EXPECT_EQ(window.sourceList()->width(), *sourceWidth);
        // Room for a title of a few words beside its amount ("Beleg Tankstelle 12  119,00"), where
        // the list used to keep less than half of it.
        EXPECT_GE(window.documentList()->viewport()->width(), 250);
    }
    Localization::installTable({});
}

// At the window's usual size the filter bar shows its five buttons, in English and in German (the
// longer titles, cut short), also with a long chosen item on one, which its tip shows whole.
TEST_F(LibraryWindowTest, AtItsUsualSizeTheFilterBarShowsEveryButton)
{
    generate(12);
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        Localization::installTable(translationTable(language));
        LibraryWindow window(library->moc(), kNames);
        window.resize(1400, 860);
        window.finishLoading();
        window.show();
        ASSERT_TRUE(settled(window));
        QWidget* bar = window.filterButton(FilterMenus::Features)->parentWidget();
        // The buttons shown whole inside the bar, and those that are not.
        const auto cut = [&] {
            QStringList shown, cut;
            for (const FilterMenus::Button button : {FilterMenus::Period, FilterMenus::Category, FilterMenus::Contact,
                                                     FilterMenus::Tag, FilterMenus::Features}) {
                const QYFilterButton* b = window.filterButton(button);
                const bool inside = b->isVisible() && b->geometry().right() < bar->width();
                (inside ? shown : cut) << b->text();
            }
            return std::pair{cut, QStringLiteral("shown: %1; cut: %2; bar %3 px")
                                      .arg(shown.join(u", "), cut.join(u", "))
                                      .arg(bar->width())
                                      .toStdString()};
        };
        const auto [before, seen] = cut();
        EXPECT_TRUE(before.isEmpty()) << seen;
        // The English titles fit whole (a title cut short shows itself whole in the tip).
        if (QLatin1String(language) == QLatin1String("en")) {
            for (const QYFilterButton* b : window.findChildren<QYFilterButton*>())
                EXPECT_EQ(b->toolTip(), QString()) << b->text().toStdString() << " " << seen;
        }
        ASSERT_TRUE(
            bar->grab().save(screenshotPath(QStringLiteral("library-filter-bar-%1.png").arg(QLatin1String(language)))));

        // The longest contact chosen ("Acme Office Supplies", after "All" and the line): the
        // other buttons stay.
        window.chooseFilter(FilterMenus::Contact, 2);
        QApplication::processEvents();
        EXPECT_TRUE(window.filterButton(FilterMenus::Contact)->isChecked());
        EXPECT_EQ(window.filterButton(FilterMenus::Contact)->toolTip(), QStringLiteral("Acme Office Supplies"));
        const auto [after, seenAfter] = cut();
        EXPECT_TRUE(after.isEmpty()) << seenAfter;
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("library-window-filter-chosen.png"))));
        }
    }
    Localization::installTable({});
}
