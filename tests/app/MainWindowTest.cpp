// The program's library window on a real library: the detail's buttons, the menu commands on
// the list, the toolbar's import menu, and the session bus's new-library request where something
// is already in place.
#include "app/MainWindow.h"
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/LibraryPanels.h"
#include "app/QYAppDelegate.h"

#include "detail/DocumentDetailView.h"
#include "detail/QYInfoReference.h"
#include "detail/QYInfoViewController.h"
#include "detail/QYViewControllersListedView.h"

#include "window/DocumentListModel.h"

#include "kit/QYTextField.h"

#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"

#include "store/Predicate.h"

#include "foundation/Localization.h"
#include "foundation/ModifierKeys.h"
#include "foundation/ScopedService.h"
#include "foundation/Trash.h"
#include "foundation/UserDefaults.h"

#include "support/MainLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Stands in for the keyboard. The value is read at the moment the program asks, so a test sets it
// just before an action and resets it just after.
struct HeldKeys : ModifierKeyProvider
{
    Qt::KeyboardModifiers held = Qt::NoModifier;
    std::optional<Qt::KeyboardModifiers> currentEventModifiers() const override { return held; }
};

// Notes what would go to the trash, and keeps it.
struct KeepingTrash : Trash
{
    bool moveToTrash(const QString& path) override
    {
        trashed << path;
        // Nothing is moved and the caller is told false, so the files stay where they are while
        // the path is on record.
        return false;
    }
    QStringList trashed;
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults are shared by the whole process, so what an earlier test left there, such
        // as its last open library, would otherwise steer the next launch.
        for (const char* key : {"QYPrefLastOpenDocumentURL", "RecentLibraries", "FirstLaunchCheck",
                                "QYOutlineSelection", "QYOutlineExpansionArray", "ObservedFolderReminderOff"})
            UserDefaults::standard().removeObject(QString::fromLatin1(key));
        ASSERT_TRUE(folder.isValid());
    }
    // Done here and not at the end of the test that sets the key, because TearDown also runs when
    // an ASSERT ends a test early.
    void TearDown() override { UserDefaults::standard().removeObject(QStringLiteral("ObservedFolderReminderOff")); }

    // The program's launch, up to its first window.
    struct Launched
    {
        // The services are built on references to the delegate, so the delegate has to be declared
        // first. Destruction runs the other way, and the services go before it.
        QYAppDelegate delegate;
        AppServices services{delegate, delegate, QStringLiteral(PAPYRANT_BINARY_DIR "/resources/scripts")};
        Launched()
        {
            // The two launch steps have to come in this order. The command line is empty, so no
            // test's launch is handed a file or a library.
            delegate.applicationWillFinishLaunching();
            delegate.applicationDidFinishLaunching(CommandLine{});
        }
    };

    // A new library in euros; empty when it could not be made.
    QString newLibrary()
    {
        // The fixed name doesn't clash between tests, since each test gets a fixture, and with it
        // a temporary folder, of its own.
        const QString package = folder.filePath(QStringLiteral("Books.papyrant"));
        StateCreate state;
        state.currency = QStringLiteral("EUR");
        return NewLibraryCreator::createNewLibrary(package, state) ? package : QString();
    }

    // Opens the library in the program and waits for its window to have loaded it.
    static MainWindow* openWindow(Launched& app, const QString& package)
    {
        app.delegate.openDocumentAtUrl(package);
        // The library must be the current document as soon as the call returns, otherwise there is
        // no window to wait for. The window itself appears and loads later, through the event
        // loop, so visible and loaded are both awaited.
        if (!app.delegate.documentController().currentDocument())
            return nullptr;
        return testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }) ? libraryWindow()
                                                                                                     : nullptr;
    }

    static MainWindow* libraryWindow()
    {
        // The window is searched for among the application's top-level widgets. Hidden ones are
        // passed over, so a window that was closed but not yet deleted isn't taken for the open
        // one.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }

    static QAction* menuAction(MainWindow& window, const QString& menuKey, const QString& key)
    {
        // Both texts are compared in their localized form, so the lookup works in whatever
        // language the program runs. It sees a menu's direct entries only, not those of submenus,
        // and gives null when nothing matches, which callers must check.
        for (QAction* menu : window.menuBar()->actions())
            if (menu->menu() && menu->text() == lc(menuKey))
                for (QAction* action : menu->menu()->actions())
                    if (action->text() == lc(key))
                        return action;
        return nullptr;
    }

    static int rowOf(MainWindow& window, const QString& uid)
    {
        // Gives -1 for a document the list doesn't show, which is how show() tells that the list
        // hasn't caught up yet.
        for (int row = 0; row < window.documents()->rowCount(); ++row)
            if (window.documents()->uidAt(row) == uid)
                return row;
        return -1;
    }

    // Selects the document's row and waits until the detail shows it.
    static bool show(MainWindow& window, DocumentSchema* doc)
    {
        // A saved document reaches the list only through the event loop, so its row is awaited
        // first. Selecting without that wait would ask for row -1.
        if (!testsupport::pumpUntil([&] { return rowOf(window, doc->uid()) >= 0; }))
            return false;
        window.documentList()->selectRow(rowOf(window, doc->uid()));
        // The detail follows the selection later as well. Comparing the record itself makes sure
        // the buttons clicked next act on this document and not on the one shown before.
        return testsupport::pumpUntil([&] { return window.detailView()->record() == doc; });
    }

    static QString screenshotPath(const QString& name)
    {
        const QString shots = QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots");
        // Succeeds too when the folder is already there, so every caller can ask for it.
        QDir().mkpath(shots);
        return shots + u'/' + name;
    }

    QTemporaryDir folder;
};

TEST_F(MainWindowTest, TheDetailsButtonsAndTheMenuCommandsActOnTheList)
{
    const QString package = newLibrary();
    ASSERT_FALSE(package.isEmpty());
    // Shared with the service guard, so the test can still change the held keys after handing them
    // over. The guard is declared before the program and so outlives it.
    auto keys = std::make_shared<HeldKeys>();
    ScopedService<ModifierKeyProvider> provider(keys);
    Launched app;
    MainWindow* shown = openWindow(app, package);
    ASSERT_TRUE(shown);
    MainWindow& window = *shown;
    auto library = app.delegate.documentController().currentDocument();
    ManagedObjectContext* moc = library->moc().get();
    SettingsSchema* settings = library->settingsShare();
    settings->setValue(QStringLiteral("sShowReference"), true);
    settings->setValue(QStringLiteral("sShowPayment"), true);
    // Each document has one part to play: 0 is confirmed with the button, 1 rejected, 2 confirmed
    // with Alt held, 3 given a contact and 4 confirmed as paid. A step added here should take a
    // document of its own, as the earlier steps change theirs for good.
    QList<DocumentSchema*> docs;
    for (int i = 0; i < 5; ++i) {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
        doc->setValue(QStringLiteral("title"), QStringLiteral("Receipt %1").arg(i));
        // A different day for each, from 1 March for docs[0] to 5 March for docs[4], so a payment
        // date taken from the wrong document would show.
        doc->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 3, 1 + i), QTime(12, 0), Qt::UTC));
        doc->setValue(QStringLiteral("busy"), false);
        docs << doc;
    }
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    // "Confirm and Next": the shown document is confirmed and numbered, the next one shown.
    QYInfoViewController* info = window.detailView()->infoController();
    ASSERT_TRUE(show(window, docs[0]));
    // Read before the click, since the click is expected to give the document exactly this number.
    const QString number = library->nextReferenceNumber();
    info->confirmButton()->click();
    EXPECT_TRUE(docs[0]->value(QStringLiteral("confirmed")).toBool());
    EXPECT_EQ(docs[0]->stringValue(QStringLiteral("name")), number);
    // A plain confirmation must leave the payment date unset, in contrast to the two paid variants
    // further down.
    EXPECT_FALSE(docs[0]->dateValue(QStringLiteral("paymentDate")).isValid());
    // The record can be null while the detail changes over, so the wait asks for a record that is
    // there and differs from the confirmed one.
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return window.detailView()->record() && window.detailView()->record() != docs[0]; }));
    EXPECT_FALSE(window.detailView()->record()->value(QStringLiteral("confirmed")).toBool());

    // Shown again, the reference field holds the number confirming gave.
    ASSERT_TRUE(show(window, docs[0]));
    // The lookup goes by name and returns a general controller. The cast gives null both when
    // there is none of that name and when it has another type, and the assertion below covers the
    // two cases.
    auto* reference = dynamic_cast<QYInfoReference*>(
        info->listViewController()->viewControllerNamed(QStringLiteral("QYInfoReference")));
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->textField()->text(), number);

    // "Reject" moves the shown document to the trash.
    ASSERT_TRUE(show(window, docs[1]));
    info->rejectButton()->click();
    // The record is still read after the rejection: it has been marked as archived and remains in
    // the context.
    EXPECT_TRUE(docs[1]->zqIsArchived());

    // Library › Confirm with Alt held marks the receipt paid as well.
    ASSERT_TRUE(show(window, docs[2]));
    QAction* confirm = menuAction(window, QStringLiteral("menu.library"), QStringLiteral("menu.confirm"));
    ASSERT_TRUE(confirm);
    // Alt is held for the length of this one trigger. If it stayed held, the Confirm as Paid step
    // below would no longer prove that it works without the key.
    keys->held = Qt::AltModifier;
    confirm->trigger();
    keys->held = Qt::NoModifier;
    EXPECT_TRUE(docs[2]->value(QStringLiteral("confirmed")).toBool());
    // The payment date is copied from the document's own date and isn't the time of the click. For
    // docs[2] that is 3 March 2024, 12:00 UTC.
    EXPECT_EQ(docs[2]->dateValue(QStringLiteral("paymentDate")), docs[2]->dateValue(QStringLiteral("date")));

    // Library › Confirm as Paid does the same without a modifier key, which closes menus under X11.
    ASSERT_TRUE(show(window, docs[4]));
    QAction* confirmPaid = menuAction(window, QStringLiteral("menu.library"), QStringLiteral("menu.confirmPaid"));
    ASSERT_TRUE(confirmPaid);
    confirmPaid->trigger();
    EXPECT_TRUE(docs[4]->value(QStringLiteral("confirmed")).toBool());
    EXPECT_EQ(docs[4]->dateValue(QStringLiteral("paymentDate")), docs[4]->dateValue(QStringLiteral("date")));

    // File › New Entry in a contact's node gets that contact.
    ContactSchema* acme = BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, QStringLiteral("Acme"));
    // The link to a contact is its uid as text, not a pointer. That is also why the check at the
    // end of this test compares uids.
    docs[3]->setValue(QStringLiteral("contact"), acme->uid());
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    // The contact's node appears in the window some time after the save, so the selection is tried
    // again until it succeeds.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window.selectNode(acme->uid()); }));
    QAction* newEntry = menuAction(window, QStringLiteral("menu.file"), QStringLiteral("menu.newEntry"));
    ASSERT_TRUE(newEntry);
    newEntry->trigger();
    DocumentSchema* made = nullptr;
    // Three things have to come together: exactly one document is selected, it isn't docs[3],
    // which belongs to the same contact and may be selected first, and its uid leads to a record.
    // Until then the pointer is reset to null on each pass, so a stale one can't end the wait.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        const QStringList selected = window.selectedUids();
        made = selected.size() == 1 && selected.first() != docs[3]->uid()
                   ? BaseSchema::zqGetRecord<DocumentSchema>(moc, selected.first())
                   : nullptr;
        return made != nullptr;
    }));
    EXPECT_EQ(made->stringValue(QStringLiteral("contact")), acme->uid());
    // Asked for while the program's objects still exist. Each test here that launches the program
    // ends with this call.
    app.delegate.applicationShouldTerminate();
}

TEST_F(MainWindowTest, TheToolbarsImportMenuTakesAFolderAndAWebAddress)
{
    const QString package = newLibrary();
    ASSERT_FALSE(package.isEmpty());
    // A folder of two invoices (one in a folder of its own) to import.
    const QString scans = folder.filePath(QStringLiteral("Scans"));
    ASSERT_TRUE(QDir().mkpath(scans + QStringLiteral("/March")));
    // The names start with a slash and are appended to the folder's path, giving
    // Scans/invoice-1.pdf and Scans/March/invoice-2.pdf.
    for (const QString& name : {QStringLiteral("/invoice-1.pdf"), QStringLiteral("/March/invoice-2.pdf")}) {
        // The painter is declared after the writer and so ends first, which completes the PDF.
        // Both are gone at the end of each pass, before the import reads the files.
        QPdfWriter writer(scans + name);
        QPainter painter(&writer);
        // Files of equal bytes would be one document and a duplicate.
        painter.drawText(QPointF(200, 200),
                         QStringLiteral("Invoice %1 from Acme Office Supplies, total 12.50 EUR").arg(name));
    }

    // The offer to observe an imported folder is another test's.
    UserDefaults::standard().setValue(QStringLiteral("ObservedFolderReminderOff"), true);

    Launched app;
    MainWindow* shown = openWindow(app, package);
    ASSERT_TRUE(shown);
    MainWindow& window = *shown;
    auto library = app.delegate.documentController().currentDocument();
    EXPECT_TRUE(window.toolbar()->grab().save(screenshotPath(QStringLiteral("main-window-toolbar.png"))));
    QStringList titles;
    // Separators have no text to compare, so a dash stands for them. The list then checks the
    // order and the grouping as well as the titles.
    for (QAction* action : window.importMenu()->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{lc(QStringLiteral("import.menu.files")), lc(QStringLiteral("import.menu.folder")),
                                   lc(QStringLiteral("import.menu.webAddress")), QStringLiteral("-"),
                                   lc(QStringLiteral("import.menu.help"))}));
    const auto item = [&](const char* key) {
        for (QAction* action : window.importMenu()->actions())
            if (action->text() == lc(QString::fromLatin1(key)))
                return action;
        // The cast gives this return the same type as the one in the loop. A lambda with a deduced
        // return type doesn't compile when the two differ.
        return static_cast<QAction*>(nullptr);
    };
    // Counted in the store and without a condition, so documents marked as deleted would be
    // counted too. An unwanted duplicate can't hide behind that mark.
    const auto documents = [&] { return library->moc()->zqCount(QString::fromUtf16(DocumentSchema::kEntityName)); };

    // Folder…: the panel picks folders only, starts at home, and its choice is imported with what
    // the folder holds, sub-folders included.
    QString startedAt;
    QTimer choose;
    // Triggering the menu item doesn't return until the modal panel closes, so the panel has to be
    // answered from a timer that was started beforehand. Each tick without a file dialog in front
    // does nothing and leaves the timer running.
    QObject::connect(&choose, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel)
            return;
        // Stopped before the panel is touched, so a tick that arrives while the panel is being
        // worked can't answer it a second time.
        choose.stop();
        // Read before the folder is changed below, or the start folder would be lost.
        startedAt = panel->directory().absolutePath();
        EXPECT_EQ(panel->objectName(), QStringLiteral("importFolderPanel"));
        EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
        panel->setDirectory(scans);
        EXPECT_TRUE(panel->grab().save(screenshotPath(QStringLiteral("import-folder-panel.png"))));
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(panel, "accept"); // the panel's Import button
    });
    choose.start(10);
    ASSERT_TRUE(item("import.menu.folder"));
    item("import.menu.folder")->trigger();
    // The timer stops only once it has found the panel, so a timer still running means that none
    // came up.
    EXPECT_FALSE(choose.isActive()) << "no panel shown";
    EXPECT_EQ(startedAt, QDir::homePath());
    // The import goes on after the panel has closed. Two documents, one from the folder and one
    // from March, show that the sub-folder was read.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return documents() == 2; })) << documents();

    // Web Address…: Import waits for an address it can take; Cancel imports nothing.
    bool refused = false;
    bool offered = false;
    QTimer type;
    QObject::connect(&type, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The dialog is recognised by its address field. Another modal dialog, or none, leaves the
        // field null and the timer tries again.
        auto* field = panel ? panel->findChild<QLineEdit*>(QStringLiteral("webAddress")) : nullptr;
        if (!field)
            return;
        type.stop();
        QAbstractButton* import = nullptr;
        // The button is found by its localized text, as the panel's button box holds more than
        // one.
        for (QAbstractButton* button : panel->findChild<QDialogButtonBox*>()->buttons())
            if (button->text() == lc(QStringLiteral("Import")))
                import = button;
        ASSERT_TRUE(import);
        // The button follows the text as it is set, so its state can be read on the next line. An
        // ftp address leaves it disabled, while an address with no scheme enables it.
        field->setText(QStringLiteral("ftp://example.com/bill.pdf"));
        refused = !import->isEnabled();
        field->setText(QStringLiteral("example.com/bill.pdf"));
        offered = import->isEnabled();
        EXPECT_TRUE(panel->grab().save(screenshotPath(QStringLiteral("import-web-address-panel.png"))));
        // Closed while the field holds an acceptable address, so the unchanged count of 2 shows
        // that cancelling, not a bad address, kept the import from happening.
        panel->reject();
    });
    type.start(10);
    ASSERT_TRUE(item("import.menu.webAddress"));
    item("import.menu.webAddress")->trigger();
    EXPECT_FALSE(type.isActive()) << "no panel shown";
    EXPECT_TRUE(refused);
    EXPECT_TRUE(offered);
    EXPECT_EQ(documents(), 2);
    app.delegate.applicationShouldTerminate();
}

TEST(LibraryPanelsTest, TheWebAddressesTheImportTakes)
{
    struct Case
    {
        const char* typed;
        const char* taken; // empty: refused
    };
    const Case cases[] = {
        {"https://example.com/bill.pdf", "https://example.com/bill.pdf"},
        {"  http://example.com/a?b=c  ", "http://example.com/a?b=c"},
        {"example.com/bill.pdf", "https://example.com/bill.pdf"}, // no scheme: https
        {"", ""},
        {"   ", ""},
        {"ftp://example.com/bill.pdf", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"https://", ""},              // no host
        {"https://exa mple.com/", ""}, // not one address
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = LibraryPanels::webAddressToImport(QString::fromUtf8(c.typed));
        // An empty expectation starts with the terminating zero, which marks a refusal. The
        // message reads the address only when the expectation fails, and that is just when there
        // is one to read.
        if (*c.taken == 0)
            EXPECT_FALSE(url.has_value()) << c.typed << " gave " << url->toString().toStdString();
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromUtf8(c.taken)) << c.typed;
    }
}

TEST_F(MainWindowTest, ANewLibraryAskedForOverSomethingThatIsThereAsksFirst)
{
    // With this trash in place a replacement that went ahead unasked would be noted here, and the
    // user's file would still not be lost.
    auto trash = std::make_shared<KeepingTrash>();
    ScopedService<Trash> trashGuard(trash);
    const QString place = folder.filePath(QStringLiteral("Taken.papyrant"));
    // The place is a plain folder with one file in it and no library, so the question must come
    // for anything that is there, not just for an existing library.
    ASSERT_TRUE(QDir().mkpath(place));
    QFile kept(place + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("the user's");
    kept.close();

    Launched app;
    // The panel comes up on the place asked for; the user cancels it.
    QString shownName;
    QTimer cancel;
    // The panel may come up during the request or after it, so the timer runs before the request
    // and the test then waits for it to stop.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Without such a field the name stays empty, and the comparison below reports it.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("libraryName")))
            shownName = name->text();
        dialog->reject();
        cancel.stop();
    });
    cancel.start(10);
    // True means that the action was taken up, not that a library was made. Here it is true
    // although the user cancels.
    EXPECT_TRUE(app.delegate.activateAction(QStringLiteral("new-library"), {place}));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !cancel.isActive(); })) << "no panel asked";
    EXPECT_EQ(shownName, QStringLiteral("Taken.papyrant"));
    EXPECT_TRUE(trash->trashed.isEmpty());
    EXPECT_TRUE(QFile::exists(place + QStringLiteral("/kept.txt")));
    // A finished library has this file, as the free place below shows, so its absence means that
    // nothing was made in the taken folder.
    EXPECT_FALSE(QFile::exists(place + QStringLiteral("/info.json")));

    // A free place is made at once, as before.
    const QString free = folder.filePath(QStringLiteral("Free.papyrant"));
    EXPECT_TRUE(app.delegate.activateAction(QStringLiteral("new-library"), {free}));
    // Checked without pumping the event loop, since a free place is filled before the call
    // returns.
    EXPECT_TRUE(QFile::exists(free + QStringLiteral("/info.json")));
    app.delegate.applicationShouldTerminate();
}

// A file of exported invoices opened with the running program lands in the open library as one
// document per invoice, and opened again adds none; File › Import from GrandTotal… offers the
// same for a file the user picks.
TEST_F(MainWindowTest, AnInvoiceFileOpenedWithTheProgramLandsInTheLibrary)
{
    const QString package = newLibrary();
    ASSERT_FALSE(package.isEmpty());
    Launched app;
    MainWindow* shown = openWindow(app, package);
    ASSERT_TRUE(shown);
    MainWindow& window = *shown;
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(menuAction(window, QStringLiteral("menu.file"), QStringLiteral("menu.importFromGrandTotal")));

    const QString invoices = folder.filePath(QStringLiteral("sent.tabrino-import"));
    QFile file(invoices);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second invoice carries only a uid and a name, and must still become a document. The uids
    // in the file become those of the documents, which is what lets a second import recognise
    // them.
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <dict><key>uid</key><string>gt-w1</string><key>name</key><string>Invoice W1</string>
    <key>grossAsString</key><string>80.00</string><key>currency</key><string>EUR</string></dict>
  <dict><key>uid</key><string>gt-w2</string><key>name</key><string>Invoice W2</string></dict>
</array></plist>)");
    file.close();
    ManagedObjectContext* moc = library->moc().get();
    // Sorted, so the comparison depends on which documents are listed and not on the order the
    // list shows them in.
    auto listed = [&] {
        QStringList uids;
        for (int row = 0; row < window.documents()->rowCount(); ++row)
            uids << window.documents()->uidAt(row);
        uids.sort();
        return uids;
    };
    // The same file is opened twice. After each round the list must hold exactly these two uids,
    // so a copy under a new uid would fail the match.
    for (int round = 0; round < 2; ++round) {
        app.delegate.outsideRequests().openFiles({invoices});
        ASSERT_TRUE(testsupport::pumpUntil([&] {
            return listed() == QStringList{QStringLiteral("gt-w1"), QStringLiteral("gt-w2")};
        }));
    }
    // The rows above come from the window, while this asks the store itself. Documents marked as
    // deleted are left out of the count.
    EXPECT_EQ(moc->zqCount(QStringLiteral("DocumentSchema"), Predicate::parse(QStringLiteral("deleted_ <> TRUE"))), 2);
    EXPECT_EQ(BaseSchema::zqGetRecord<DocumentSchema>(moc, QStringLiteral("gt-w1"))->title(),
              QStringLiteral("Invoice W1"));
    app.delegate.applicationShouldTerminate();
}

// A library opened without its window, as for an import package handed over while the program
// was not running, still imports what it is handed.
TEST_F(MainWindowTest, ALibraryOpenedWithoutItsWindowImportsWhatItIsHanded)
{
    const QString package = newLibrary();
    ASSERT_FALSE(package.isEmpty());
    const QString pdf = folder.filePath(QStringLiteral("Fahrschein.pdf"));
    // Imported from a copy in the temporary folder, so the test data in the source tree isn't
    // touched.
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(PAPYRANT_SOURCE_DIR "/tests/data/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_OEPNV.pdf"),
        pdf));
    Launched app;
    bool opened = false;
    // The second argument asks for no window. With no window to watch, the callback is the sign
    // that the library is ready.
    app.delegate.openLibrary(package, false, [&] { opened = true; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return opened; }));
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    // Guards the premise of the test: with a window open, the import below would prove nothing
    // about a library without one.
    EXPECT_FALSE(libraryWindow());
    app.delegate.importUrls({QUrl::fromLocalFile(pdf)}, ImportSessionOptions{});
    // Fetched from the store, because there is no window whose list could be read.
    const auto documents = [&] {
        return library->moc()
            ->zqFetch(QStringLiteral("DocumentSchema"), Predicate::withFormat(QStringLiteral("deleted_ <> TRUE")))
            .size();
    };
    EXPECT_TRUE(testsupport::pumpUntil([&] { return documents() == 1; }));
    app.delegate.applicationShouldTerminate();
}

// The desktop entry's "Import from Clipboard": what another program copied goes into the library.
TEST_F(MainWindowTest, ImportFromClipboardTakesWhatAnotherProgramCopied)
{
    const QString package = folder.filePath(QStringLiteral("Clip.papyrant"));
    ASSERT_TRUE(NewLibraryCreator::createNewLibrary(package, StateCreate::makeDefault()));
    const QString pdf = folder.filePath(QStringLiteral("Fahrkarte.pdf"));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(PAPYRANT_SOURCE_DIR "/tests/data/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_OEPNV.pdf"),
        pdf));
    Launched app;
    app.delegate.openDocumentAtUrl(package);
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    ASSERT_TRUE(testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }));

    // The clipboard takes ownership of the data when it is set, so it is made with new and not
    // deleted here.
    auto* copied = new QMimeData;
    // What is copied is a link to the file, as a file manager would put it there, and not the
    // PDF's bytes. The file therefore has to stay in place until the import has read it.
    copied->setUrls({QUrl::fromLocalFile(pdf)});
    QGuiApplication::clipboard()->setMimeData(copied);
    EXPECT_TRUE(app.delegate.activateAction(QStringLiteral("import-clipboard"), {}));
    const auto documents = [&] {
        return library->moc()
            ->zqFetch(QStringLiteral("DocumentSchema"), Predicate::withFormat(QStringLiteral("deleted_ <> TRUE")))
            .size();
    };
    // The action returns before the document exists, so the count is awaited.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return documents() == 1; }));
    app.delegate.applicationShouldTerminate();
}

} // namespace
