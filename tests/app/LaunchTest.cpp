/*
 * Launches the program inside the test process and checks what a user would find: which window
 * appears, which library is open and what its menus reach. Tests mostly share one path: a library
 * package is made in a temporary folder, the delegate is launched, and the event loop is pumped
 * until the library window has loaded or an import has finished. Launches share the process-wide
 * user defaults, which is how a second launch finds the library of the first. Tests that open a
 * library mostly end by asking the delegate to terminate, which closes it.
 */
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/QYAppDelegate.h"

#include "foundation/ValueTransformerRegistry.h"

#include "window/DocumentListModel.h"
#include "window/DocumentViewMode.h"
#include "window/EditCommands.h"

#include "import/QYImport.h"

#include "detail/DocumentDetailView.h"
#include "detail/SepaSettingsOpener.h"

#include "kit/DarkPalette.h"

#include "settings/AppSettingsWindow.h"

#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"
#include "library/SampleLibrary.h"

#include "model/Context.h"
#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include "store/Predicate.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Localization.h"
#include "foundation/OperationQueue.h"
#include "foundation/ScopedService.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"

#include "support/MainLoop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Fixture that gives a test cleared launch defaults, an empty folder and helpers to make a library
// and find its window. Launched is not started here, since several tests must act between its
// construction and the launch.
class LaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults outlive a single test. A last library remembered from an earlier one would
        // be opened again at launch, and the tests that expect the first launch window would fail.
        for (const char* key : {"QYPrefLastOpenDocumentURL", "RecentLibraries", "FirstLaunchCheck"})
            UserDefaults::standard().removeObject(QString::fromLatin1(key));
        // Without a usable folder the packages would have nowhere to go, so the test stops here
        // instead of failing later in a less obvious place.
        ASSERT_TRUE(folder.isValid());
    }

    // The program's launch, up to the first window.
    struct Launched
    {
        // Must stay declared before services, which is constructed from it. Members are destroyed
        // in reverse order, so the services also go before the delegate they were given.
        QYAppDelegate delegate;
        // The build's scripts, as the program finds them: text PDFs are read, not recognised.
        AppServices services{delegate, delegate, QStringLiteral(PAPYRANT_BINARY_DIR "/resources/scripts")};
        // With false nothing is launched, and the test calls the two launch methods itself. That
        // is needed to look at the state before the launch, to pass a command line or to install a
        // service first.
        explicit Launched(bool launch = true)
        {
            if (!launch)
                return;
            // The order is that of a real start: the set-up step first, then the step that takes
            // the command line. The empty command line names no library and no files, so what
            // opens depends on the defaults alone.
            delegate.applicationWillFinishLaunching();
            delegate.applicationDidFinishLaunching(CommandLine{});
        }
    };

    // Makes a library package in euros inside the test's folder and returns its path, without
    // opening it. A failure is reported with EXPECT because the ASSERT macros return without a
    // value and do not compile in a function that returns a string.
    QString makeLibrary(const QString& name)
    {
        const QString package = folder.filePath(name);
        StateCreate state;
        state.currency = QStringLiteral("EUR");
        EXPECT_TRUE(NewLibraryCreator::createNewLibrary(package, state));
        return package;
    }

    // Searches the application's top-level widgets for a visible MainWindow, so a hidden one does
    // not count. Returns null while there is none, which is why the pumped conditions test the
    // pointer before asking isLoaded.
    static MainWindow* libraryWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }

    // Removed with its contents when the fixture is destroyed. That is after the test body has
    // ended, so a Launched declared in a test is gone before its library's files are.
    QTemporaryDir folder;
};

TEST_F(LaunchTest, TheClientIdIsMadeOnceAndKept)
{
    // SetUp does not clear this key. With an id left by an earlier run, the first set-up below
    // would have nothing to make and the test would prove less.
    UserDefaults::standard().removeObject(QStringLiteral("cid"));
    {
        ProcessContextSetup first;
    }
    // Copied before the second set-up runs, so that the comparison further down shows whether that
    // set-up replaced the id.
    const QString cid = UserDefaults::standard().stringForKey(QStringLiteral("cid"));
    EXPECT_EQ(cid.size(), 26);
    {
        ProcessContextSetup second;
    }
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("cid")), cid);
    EXPECT_TRUE(Context::current()->info().sharedAppId.endsWith(QStringLiteral(".tabrino")));
    EXPECT_TRUE(Context::current()->info().sharedCompanyId.endsWith(QStringLiteral(".quenby")));
}

TEST_F(LaunchTest, WithoutALibraryTheFirstLaunchWindowAndUntitledRequestsOnlyAfterSetUp)
{
    // The launch is held back so that the answers before it can be compared with those after: no
    // untitled file and no first launch window yet, then both.
    Launched app(false);
    EXPECT_FALSE(app.delegate.applicationShouldOpenUntitledFile());
    EXPECT_FALSE(app.delegate.fleWindow());
    app.delegate.applicationWillFinishLaunching();
    app.delegate.applicationDidFinishLaunching(CommandLine{});
    ASSERT_TRUE(app.delegate.fleWindow());
    EXPECT_TRUE(app.delegate.fleWindow()->isVisible());
    EXPECT_TRUE(app.delegate.applicationShouldOpenUntitledFile());
    EXPECT_FALSE(app.delegate.documentController().currentDocument());
    // SetUp removed this key, so a true value can only have been written since then, by this
    // launch.
    EXPECT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("FirstLaunchCheck")));
    // The bindings find the transformers of the tags and templates by name.
    for (const char* name : {"ZqTagsTransformer", "ZqTemplateTokenTransformer", "QYTokenTransformer"})
        EXPECT_TRUE(ValueTransformerRegistry::transformerForName(QString::fromLatin1(name))) << name;
}

TEST_F(LaunchTest, TheLibraryWindowFitsASmallScreen)
{
    // A laptop screen at twice the scale leaves about 960 x 600 points: the window with the detail
    // beside the list must fit it, not reach past its edge.
    const QString package = makeLibrary(QStringLiteral("Small.papyrant"));
    Launched app;
    app.delegate.openDocumentAtUrl(package);
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    // A record with a title, saved, so that the window is measured with a document in its list and
    // not empty.
    document->setValue(QStringLiteral("title"), QStringLiteral("Receipt"));
    ASSERT_TRUE(library->moc()->save().ok());
    ASSERT_TRUE(testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }));
    MainWindow* window = libraryWindow();
    const QSize screen = window->screen()->availableGeometry().size();
    // Handles the events already posted, such as layout requests, before the sizes are read.
    QCoreApplication::processEvents();
    // The hint is checked beside the actual width because it is what the layout asks for at least:
    // a hint of 1100 on a screen 960 wide would fail here even if the window had been given a
    // smaller size.
    EXPECT_LE(window->minimumSizeHint().width(), screen.width());
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    app.delegate.applicationShouldTerminate();
}

// The program's window has the Edit menu over the library's undo history and the View menu with
// the list's two forms and the zoom of the pages.
TEST_F(LaunchTest, TheLibraryWindowHasTheEditAndViewMenus)
{
    const QString package = makeLibrary(QStringLiteral("Menus.papyrant"));
    Launched app;
    app.delegate.openDocumentAtUrl(package);
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    ASSERT_TRUE(testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }));
    MainWindow* window = libraryWindow();
    // Gathers the entries of the menus in the menu bar, one level deep. An entry inside a submenu
    // is not in the list, so a command moved into one would fail the checks below.
    QList<QAction*> items;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            items += menu->menu()->actions();
    auto* edit = window->findChild<EditCommands*>();
    auto* modes = window->findChild<DocumentViewMode*>();
    ASSERT_TRUE(edit && modes);
    for (const EditCommands::Command c : {EditCommands::Undo, EditCommands::Redo, EditCommands::Cut, EditCommands::Copy,
                                          EditCommands::Paste, EditCommands::Delete, EditCommands::SelectAll})
        EXPECT_TRUE(items.contains(edit->action(c))) << c;
    EXPECT_TRUE(items.contains(modes->modeAction(DocumentViewMode::List)));
    EXPECT_TRUE(items.contains(modes->modeAction(DocumentViewMode::Table)));
    // Compared as text in Qt's portable form, which is the same on each platform. The zoom-in key
    // is taken from Qt's standard keys, since it may differ between platforms, while the reset is
    // fixed.
    QStringList shortcuts;
    for (const QAction* item : std::as_const(items))
        shortcuts << item->shortcut().toString();
    EXPECT_TRUE(shortcuts.contains(QKeySequence(QKeySequence::ZoomIn).toString()));
    EXPECT_TRUE(shortcuts.contains(QStringLiteral("Ctrl+0")));

    // A change of a record made in the window's library is taken back by the menu's Undo (once the
    // import module has started and emptied the history it found).
    ASSERT_TRUE(window->import());
    // A limit above one is taken as the sign that the import module has finished starting.
    // Changing the title earlier would risk losing the undo step when the module empties the
    // history.
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return window->import()->importQueue()->maxConcurrentOperationCount() > 1; }));
    DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    document->setValue(QStringLiteral("title"), QStringLiteral("Receipt"));
    ASSERT_TRUE(library->moc()->save().ok());
    testsupport::pumpFor(20);
    // Drops the steps for making the record and giving it its first title, after a short pump has
    // let pending events run. What follows is then the only change to undo, and Undo must lead
    // back to "Receipt", not to a record without a title.
    library->moc()->undoManager()->removeAllActions();
    document->setValue(QStringLiteral("title"), QStringLiteral("Receipt 2"));
    testsupport::pumpFor(20);
    ASSERT_TRUE(library->moc()->undoManager()->canUndo());
    // Puts the focus on the list and not on a text field, as Qt's text fields keep an undo history
    // of their own.
    window->documentList()->setFocus();
    edit->action(EditCommands::Undo)->trigger();
    EXPECT_EQ(document->value(QStringLiteral("title")).toString(), QStringLiteral("Receipt"));
    app.delegate.applicationShouldTerminate();
}

TEST_F(LaunchTest, TheMenusReachTheLibrarySettingsAndThePreferences)
{
    const QString package = makeLibrary(QStringLiteral("Settings.papyrant"));
    Launched app;
    app.delegate.openDocumentAtUrl(package);
    ASSERT_TRUE(testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }));
    MainWindow* window = libraryWindow();
    ASSERT_TRUE(window->preferencesAction() && window->librarySettingsAction());
    EXPECT_EQ(window->preferencesAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    window->preferencesAction()->trigger();
    EXPECT_TRUE(app.delegate.settingsWindowController().isVisible());
    app.delegate.settingsWindowController().close();

    // The same action opens the library's settings page and leaves it again, so it is triggered
    // twice and the state is checked after each.
    window->librarySettingsAction()->trigger();
    EXPECT_TRUE(window->isLibrarySettingsActive());
    window->librarySettingsAction()->trigger();
    EXPECT_FALSE(window->isLibrarySettingsActive());
    // The payment's alert opens the page at the payment account.
    const auto opener = sepaSettingsOpener();
    // The opener is looked up as a service and not taken from the window, so this also shows that
    // the launch has installed one. It is handed the detail view and must find the way to that
    // view's window itself.
    ASSERT_TRUE(opener);
    opener->openSepaSettings(window->detailView());
    EXPECT_TRUE(window->isLibrarySettingsActive());
    app.delegate.applicationShouldTerminate();
}

TEST_F(LaunchTest, ASampleLibraryIsGeneratedOpenedAndGetsItsPdfs)
{
    const QString package = folder.filePath(QStringLiteral("Samples.papyrant"));
    StateCreate state;
    state.currency = QStringLiteral("EUR");
    state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
    Launched app;
    // Takes the place of openDocumentAtUrl: it makes the package and opens it as well, so the test
    // only waits for the window.
    app.delegate.generateSampleLibrary(package, state);
    ASSERT_TRUE(testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }));
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->moc()->zqCount(QStringLiteral("DocumentSchema")), SampleLibrary::kDocumentCount);
    // The documents get their rendered invoices from the import queue, one after another.
    const auto withPdf = [&] {
        auto found = library->moc()->executeFetchRequest(FetchRequest(QStringLiteral("DocumentSchema")));
        int count = 0;
        for (ManagedObject* object : found.value())
            if (auto* doc = dynamic_cast<DocumentSchema*>(object); doc && doc->zqAssetData())
                ++count;
        return count;
    };
    // Three are enough to show that the queue moves on from one document to the next, without
    // waiting for the whole library to be rendered.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return withPdf() >= 3; }));

    // Pictures of the window with a document's detail, light and dark, for people to look at.
    MainWindow* window = libraryWindow();
    window->resize(1400, 860);
    QString shown;
    // The rows follow the list's order, not the order of rendering, so the first rows may still
    // lack a PDF. If rows 0 and 1 have none and row 2 has one, row 2 is selected, shown is filled
    // and the loop ends.
    for (int row = 0; row < window->documents()->rowCount() && shown.isEmpty(); ++row)
        if (auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), window->documents()->uidAt(row));
            doc && doc->zqAssetData()) {
            window->documentList()->selectRow(row);
            shown = doc->uid();
        }
    ASSERT_FALSE(shown.isEmpty());
    // The detail view loads after the selection has changed. Both conditions are needed: before a
    // record is set the view may simply not have begun to load.
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return window->detailView()->record() && !window->detailView()->isLoading(); }));
    testsupport::pumpFor(200);
    // The palette belongs to the whole application, so it is kept here and put back after the dark
    // picture. Otherwise later tests in this process would run in dark colours.
    const QPalette light = QApplication::palette();
    // Saved in the working directory because the test's own folder is deleted at the end.
    EXPECT_TRUE(window->grab().save(QDir::current().filePath(QStringLiteral("program-window-light.png"))));
    QApplication::setPalette(darkPalette());
    testsupport::pumpFor(50);
    EXPECT_TRUE(window->grab().save(QDir::current().filePath(QStringLiteral("program-window-dark.png"))));
    QApplication::setPalette(light);
    app.delegate.applicationShouldTerminate();
}

TEST_F(LaunchTest, FilesGivenAtTheStartWaitForTheLibrarysFirstRead)
{
    // A library new to this computer (made elsewhere, in francs) with a file to import on the
    // command line: the import must wait until the first read has brought the library's settings,
    // or its document would make a second, empty settings record (and take a fallback currency).
    StateCreate state;
    // Differs from the euros used by the other tests here, so a currency that did not come from
    // this library shows up in the checks below.
    state.currency = QStringLiteral("CHF");
    const QString package = folder.filePath(QStringLiteral("Elsewhere.papyrant"));
    ASSERT_TRUE(NewLibraryCreator::createNewLibrary(package, state));
    const QString invoice = folder.filePath(QStringLiteral("invoice.pdf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PAPYRANT_SOURCE_DIR "/tests/data/invoices/pdf-text/corpus/XML-Rechnung/FX/"
                                                               "EN16931_1_Teilrechnung.pdf"),
                            invoice));
    Launched app(false);
    CommandLine commandLine;
    commandLine.library = package;
    commandLine.items = {QUrl::fromLocalFile(invoice)};
    app.delegate.applicationWillFinishLaunching();
    app.delegate.applicationDidFinishLaunching(commandLine);
    std::shared_ptr<QYTabrinoLibrary> library;
    // The condition also stores the library it finds, which the checks after the loop use. One
    // document that is no longer busy means the import has run to its end, and by then a second
    // settings record would exist if it was going to be made.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        library = app.delegate.documentController().currentDocument();
        return library && library->moc()
               && library->moc()->zqCount(QStringLiteral("DocumentSchema"),
                                          Predicate::parse(QStringLiteral("busy == FALSE")))
                      == 1;
    }));
    auto settings = library->moc()->executeFetchRequest(FetchRequest(QStringLiteral("SettingsSchema")));
    ASSERT_EQ(settings.value().size(), 1);
    EXPECT_EQ(settings.value().first()->value(QStringLiteral("sCurrency")).toString(), QStringLiteral("CHF"));
    // The shared settings object must agree with the stored record, as it could hold a fallback
    // even when the store is right.
    EXPECT_EQ(library->settingsShare()->value(QStringLiteral("sCurrency")).toString(), QStringLiteral("CHF"));
    app.delegate.applicationShouldTerminate();
}

TEST_F(LaunchTest, TheLastLibraryOpensAgainAndItsEditsAreSavedOnQuitting)
{
    const QString package = makeLibrary(QStringLiteral("Books.papyrant"));
    // Declared outside the block because it is the only thing carried from the first launch to the
    // second, where the record is looked up by it.
    QString uid;
    {
        Launched app;
        app.delegate.openDocumentAtUrl(package);
        auto library = app.delegate.documentController().currentDocument();
        ASSERT_TRUE(library);
        ASSERT_TRUE(testsupport::pumpUntil([] { return libraryWindow() && libraryWindow()->isLoaded(); }));
        DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        document->setValue(QStringLiteral("title"), QStringLiteral("typed, not saved"));
        uid = document->uid();
        // Marks the library as changed without saving it. The save is left to
        // applicationShouldTerminate, and the second launch shows whether it took place.
        library->updateChangeCount();
        app.delegate.applicationShouldTerminate();
        EXPECT_FALSE(QYTabrinoLibrary::currentLibraryQuietly());
    }
    // Built only after the block has destroyed the first delegate and its services. It gets an
    // empty command line, so the library can come only from the remembered URL.
    Launched again;
    auto library = again.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    // Both sides are made absolute through QDir, so that a trailing slash or a relative form does
    // not count as a difference.
    EXPECT_EQ(QDir(library->fileURL()).absolutePath(), QDir(package).absolutePath());
    EXPECT_TRUE(BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), uid));
    EXPECT_FALSE(again.delegate.fleWindow() && again.delegate.fleWindow()->isVisible());
}

TEST_F(LaunchTest, ALastLibraryThatWasDeletedLeavesTheFirstLaunchWindow)
{
    const QString package = makeLibrary(QStringLiteral("Gone.papyrant"));
    // Written by hand, in the URL form the launch reads, in place of a whole first launch that
    // would leave it behind.
    UserDefaults::standard().setValue(QStringLiteral("QYPrefLastOpenDocumentURL"),
                                      QUrl::fromLocalFile(package).toString());
    ASSERT_TRUE(QDir(package).removeRecursively());
    Launched app;
    ASSERT_TRUE(app.delegate.fleWindow());
    EXPECT_TRUE(app.delegate.fleWindow()->isVisible());
    // The failed opening must not clear the remembered library: the path stays after the launch,
    // though the package is gone.
    EXPECT_EQ(QUrl(UserDefaults::standard().stringForKey(QStringLiteral("QYPrefLastOpenDocumentURL"))).toLocalFile(),
              package);
}

// Stands in for the alert window and keeps the messages, so that a test can read them and no
// dialog waits for a click.
class RecordingAlerts : public ErrorAlertPresenter
{
public:
    void showErrorAlert(const UserError& error) override { messages << error.message; }
    QStringList messages;
};

TEST_F(LaunchTest, ALibraryAskedForThatDoesNotOpenSaysSo)
{
    Launched app(false);
    auto alerts = std::make_shared<RecordingAlerts>();
    // Installed before the launch steps run, because the alert is raised during them.
    ScopedService<ErrorAlertPresenter> quiet(alerts);
    // Gives the message a known text, so the check does not depend on the real translations. %@ is
    // replaced by the file name without its folder, giving "cannot open Missing.papyrant".
    Localization::installTable({{QStringLiteral("open.failed"), QStringLiteral("cannot open %@")}});
    CommandLine line;
    line.library = folder.filePath(QStringLiteral("Missing.papyrant"));
    app.delegate.applicationWillFinishLaunching();
    app.delegate.applicationDidFinishLaunching(line);
    EXPECT_FALSE(app.delegate.documentController().currentDocument());
    ASSERT_EQ(alerts->messages.size(), 1);
    EXPECT_EQ(alerts->messages.first(), QStringLiteral("cannot open Missing.papyrant"));
    // The table is shared by the process, so it is emptied again for the tests that follow.
    Localization::installTable({});
    ASSERT_TRUE(app.delegate.fleWindow());
    EXPECT_TRUE(app.delegate.fleWindow()->isVisible());
}

TEST_F(LaunchTest, FilesGivenAtStartAreImportedIntoTheLibraryGivenWithThem)
{
    const QString package = makeLibrary(QStringLiteral("Books.papyrant"));
    const QString pdf = folder.filePath(QStringLiteral("Rechnung.pdf"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(PAPYRANT_SOURCE_DIR
                                   "/tests/data/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_2_Teilrechnung.pdf"),
                    pdf));
    CommandLine line;
    // The library is passed among the files and the library field stays empty. The launch must
    // tell the package from the PDF, open the first and import the second into it.
    line.items = {QUrl::fromLocalFile(package), QUrl::fromLocalFile(pdf)};
    Launched app(false);
    app.delegate.applicationWillFinishLaunching();
    app.delegate.applicationDidFinishLaunching(line);
    // The library is already open when the launch returns, while the import still needs the event
    // loop, hence the pump below.
    auto library = app.delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        // Imported to the end: its file read, no longer busy.
        return library->moc()->zqCount(QStringLiteral("DocumentSchema"),
                                       Predicate::parse(QStringLiteral("busy == FALSE")))
               == 1;
    }));
}

} // namespace
