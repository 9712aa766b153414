/*
 * Runs the program from launch to exit and carries requests from menus, the bus and the scanner to
 * the current library. Set-up decides what opens first, from the command line, a held Alt key or
 * the default; until it has begun, requests for an untitled file are turned away. Openings go
 * through the library controller, and work that needs an open library is passed along as a block
 * to run when the opening reports back. Import, export and scanning look the library up at the
 * moment of the call. Termination does its work once: it saves, closes, then settles settings,
 * temporary files and the clean-exit mark.
 */
#include "app/CocoaAppDelegate.h"

#include "app/AppDefaults.h"
#include "app/AppIdentity.h"
#include "app/BundleInfo.h"
#include "app/DesktopNotifications.h"
#include "app/ExportCommand.h"
#include "app/FirstLaunchWindow.h"
#include "app/FrameworkServices.h"
#include "app/ImportCommand.h"
#include "app/LibraryImport.h"
#include "app/LibraryPanels.h"
#include "app/LibrarySession.h"
#include "app/MainWindow.h"
#include "app/MainWindowController.h"
#include "app/MuraManager.h"
#include "app/QYGlobal.h"
#include "app/UpdateSource.h"
#include "app/Updater.h"
#include "foundation/Executor.h"

#include "settings/AppSettingsWindow.h"
#include "settings/UserDefaultsSetup.h"
#include "window/ScannerWindowController.h"

#include "import/QYImport.h"
#include "window/PasteboardHelper.h"

#include "import/ocr/zqVisionOCR.h"

#include "library/LibraryShell.h"
#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"
#include "library/SampleLibrary.h"

#include "model/SyncServices.h"

#include "foundation/AppInfo.h"
#include "foundation/ErrorAlert.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

namespace {

const QString kRecentKey = QStringLiteral("RecentLibraries");
constexpr int kRecentCount = 10;

} // namespace

void CocoaAppDelegate::initialize(const QString& version)
{
    // Earlier versions' values upgraded and the settings' fallbacks registered, then the shell's own.
    UserDefaultsSetup::setupDefaults(UserDefaults::standard());
    AppDefaults::registerDefaults(UserDefaults::standard(), version);
}

// The base class is built first, from two values read out of the settings, so initialize() has to
// run before this constructor for registered defaults to count.
CocoaAppDelegate::CocoaAppDelegate()
    : MuraAppDelegate(crashReporterDSN(), crashReporterURL()),
      m_libraryController(std::make_unique<QYLibraryController>()),
      m_outside(*this)
{
}

CocoaAppDelegate::~CocoaAppDelegate()
{
    // The scanner window has this object as its delegate, so it goes first, while the delegate is
    // still whole.
    m_scannerWindowController.reset();
    // Covers an end that did not pass through termination; after an earlier call it returns at
    // once.
    applicationShouldTerminate();
    // The QPointer is null when the window was never made or is already gone, and deleting null
    // does nothing.
    delete m_fleWindow.data();
}

QString CocoaAppDelegate::crashReporterDSN()
{
    return UserDefaults::standard().stringForKey(QStringLiteral("CrashReporterDSN"));
}

QString CocoaAppDelegate::crashReporterURL()
{
    return UserDefaults::standard().stringForKey(QStringLiteral("CrashReporterURL"));
}

// --- Launch ---

void CocoaAppDelegate::applicationWillFinishLaunching()
{
    // m_context is the receiver of both connections. They end when it is destroyed as a member of
    // the delegate, so the lambdas are not called on a `this` that is gone.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &m_context, [this] { handleFocusWindowChanged(); });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &m_context, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive)
            applicationWillResignActive();
    });
}

void CocoaAppDelegate::handleFocusWindowChanged()
{
    // Qt reports the focus as a QWindow, so the main window is found by comparing window handles.
    // Focus on a dialog or the scanner window matches no main window and leaves the last active
    // library as it was.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        // A widget that has not been shown may have no handle. Without the middle test a null
        // handle would equal the null focus window Qt reports when the program loses the focus.
        if (window && window->windowHandle() && window->windowHandle() == QGuiApplication::focusWindow()) {
            if (auto library = window->shownLibrary()) {
                // Held weakly: remembering the library does not keep it alive after it is closed.
                m_lastActiveDocument = library;
                library->triggerSyncWindowActive();
            }
        }
    }
}

void CocoaAppDelegate::applicationDidFinishLaunching(const CommandLine& commandLine)
{
    // The mark is set once, and not at a start that follows a crash; that start leaves it to a
    // later one.
    if (!MuraManager::sharedManager().didCrashLastTime()
        && !UserDefaults::standard().boolForKey(QStringLiteral("FirstLaunchCheck"))) {
        UserDefaults::standard().setValue(QStringLiteral("FirstLaunchCheck"), true);
        UserDefaults::standard().synchronize();
    }
    // The desktop file installed with the program makes it the handler of its types.
    MuraLogger::info(QStringLiteral("Handler of its types through ") + AppIdentity::kApplicationId
                     + QStringLiteral(".desktop"));
    setupApplication(commandLine);
    tellOfDamagedSettings();
    MuraLogger::info(QStringLiteral("applicationDidFinishLaunching"));
}

void CocoaAppDelegate::tellOfDamagedSettings()
{
    const std::optional<QString> copy = UserDefaults::standard().takeDamagedFileCopy();
    if (!copy)
        return;
    // Once the first windows are up, so that the alert does not stand alone.
    QTimer::singleShot(0, &m_context, [copy = *copy] {
        // The whole sentence is the key of the translation, so it is looked up with %@ still in it
        // and the path goes in afterwards.
        zqShowErrorAlert(lc(QStringLiteral("The settings file was damaged. The settings that could be read are kept; "
                                           "the others are back to their defaults. The damaged file was saved as %@."))
                             .replace(QStringLiteral("%@"), copy));
    });
}

void CocoaAppDelegate::setupApplication(const CommandLine& commandLine)
{
    MuraLogger::info(QStringLiteral("setupApplication"));
    // Set before the openings below, so that applicationShouldOpenUntitledFile() no longer turns
    // requests away while they are under way.
    m_setupDone = true;
    m_notifications = new DesktopNotifications(&m_context);
    m_notifications->setActivationHandler([this](const QVariantMap& info) {
        // A notification can be activated while no library is open, so the selection is posted
        // from the block that follows the opening. A uid selects that document; without one the
        // recent filter is selected.
        const QString uid = info.value(QStringLiteral("uid")).toString();
        m_libraryController->openDefaultDocument(true, [uid] {
            if (!uid.isEmpty())
                NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectDocumentByUID, uid);
            else
                NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectTreeNode,
                                                              QStringLiteral("filter/recent"));
        });
    });
    // The first case that holds wins: a library named on the command line, items alone, Alt held,
    // the default library. With both a library and items, the items wait until the opening has
    // reported back, so that they do not get ahead of it.
    if (!commandLine.library.isEmpty()) {
        openLibrary(commandLine.library, true, [this, items = commandLine.items] {
            // No current document at this point means that the opening failed. The first-launch
            // window then gives the user a way on, and the items are still handed over.
            if (!m_libraryController->currentDocument())
                showFirstLaunchWindow();
            if (!items.isEmpty())
                m_outside.openURLs(items);
        });
    } else if (!commandLine.items.isEmpty())
        m_outside.openURLs(commandLine.items);
    else if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier))
        // Option (Alt) held while the program starts: the user picks the library.
        doOpenDocument();
    else
        openDefaultDocument();
    // A failure here costs the reminders alone: the exception ends in the log and the launch goes
    // on.
    try {
        QYGlobal::sharedObject().installReminders(UserDefaults::standard(), m_notifications);
    } catch (const std::exception& e) {
        MuraLogger::warning(QStringLiteral("Reminders not installed: ") + QString::fromUtf8(e.what()));
    }
}

bool CocoaAppDelegate::applicationShouldOpenUntitledFile()
{
    // Before set-up the command line has not been acted on, and opening the default library now
    // could get ahead of the one named there.
    if (!m_setupDone)
        return false;
    openDefaultDocument();
    return true;
}

void CocoaAppDelegate::applicationWillResignActive()
{
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldSaveDocument);
}

void CocoaAppDelegate::applicationShouldTerminate()
{
    if (m_terminated)
        return;
    // Set before the work starts, so that a second call, from the destructor or from within the
    // closing, finds it and returns.
    m_terminated = true;
    // An exception from saving or closing is logged and goes no further, so the settings, the
    // temporary folder and the clean-exit mark below still get their turn.
    try {
        if (const auto& library = m_libraryController->currentDocument(); library && library->hasUnsavedChanges())
            library->saveDocument();
        m_libraryController->closeAllDocuments();
    } catch (const std::exception& e) {
        MuraLogger::error(QStringLiteral("Exception during Core Data cleanup: ") + QString::fromUtf8(e.what()));
    }
    UserDefaults::standard().synchronize();
    FrameworkServices::destroyPrivateTempFolder();
    // Comes last, so that a crash in one of the steps above leaves the run without its mark.
    MuraManager::sharedManager().markCleanExit();
}

// --- Libraries ---

bool CocoaAppDelegate::createNewLibrary(const QString& packagePath, const StateCreate& state)
{
    if (const auto created = NewLibraryCreator::createNewLibrary(packagePath, state); !created) {
        zqShowErrorAlert(lc(QStringLiteral("new.createFailed")).replace(QStringLiteral("%@"), created.error().message));
        return false;
    }
    // True will say that the package was made; whether it then opened is not part of the answer.
    openDocumentAtUrl(packagePath);
    return true;
}

void CocoaAppDelegate::doCreateNewDocument()
{
    createNewLibraryAsking({});
}

void CocoaAppDelegate::createNewLibraryAsking(const QString& place)
{
    // The panel belongs to the first-launch window while that is on screen, otherwise to the
    // active window; with neither it has no parent.
    QWidget* parent = m_fleWindow && m_fleWindow->isVisible() ? m_fleWindow.data() : QApplication::activeWindow();
    // A cancelled panel gives an empty optional, and nothing is made.
    if (auto choice = LibraryPanels::runNewLibraryPanel(parent, place))
        createNewLibrary(choice->packagePath, choice->state);
}

void CocoaAppDelegate::doGenerateFakeData()
{
    QWidget* parent = m_fleWindow && m_fleWindow->isVisible() ? m_fleWindow.data() : QApplication::activeWindow();
    if (auto choice = LibraryPanels::runNewLibraryPanel(parent))
        generateSampleLibrary(choice->packagePath, choice->state);
}

// Works in three stages: the folder is prepared and the inputs are fetched on the calling thread,
// the store executor writes the contents, and the main thread opens the result.
void CocoaAppDelegate::generateSampleLibrary(const QString& packagePath, const StateCreate& state)
{
    // A folder that cannot be prepared ends the matter here, before any work is queued, with the
    // same message as a failed new library.
    if (const auto prepared = NewLibraryCreator::preparePackageFolder(packagePath); !prepared) {
        zqShowErrorAlert(
            lc(QStringLiteral("new.createFailed")).replace(QStringLiteral("%@"), prepared.error().message));
        return;
    }
    const QVariantList changes = NewLibraryCreator::initialChanges(state, currentDeviceId());
    SampleLibrary::SampleContentSource source = libraryShell()->sampleContentSource();
    // The script and the files run off the main thread; the opening comes back to it.
    Executor::store().start([this, packagePath, state, changes, source = std::move(source)] {
        // The source is tested first, so without one the generation is not tried. Both cases are
        // only logged, and the opening below still follows.
        if (!source || !generateFakeData(packagePath, state.currency, state.taxRates, changes, source))
            MuraLogger::warning(QStringLiteral("#lib the sample library has no generated documents"));
        queueOnMain([this, packagePath] {
            hideFirstLaunchWindow();
            openDocumentAtUrl(packagePath);
        });
    });
}

void CocoaAppDelegate::doOpenDocument()
{
    QWidget* parent = m_fleWindow && m_fleWindow->isVisible() ? m_fleWindow.data() : nullptr;
    if (auto path = LibraryPanels::runOpenPanel(parent)) {
        // Hidden only once a path is chosen: a cancelled panel leaves the first-launch window
        // where it was.
        hideFirstLaunchWindow();
        openDocumentAtUrl(*path);
    }
}

void CocoaAppDelegate::doQuit()
{
    // Closing first gives the windows their close events while the event loop still runs.
    QApplication::closeAllWindows();
    QApplication::quit();
}

void CocoaAppDelegate::doShowWebPage(WebLinks::Page page)
{
    if (page == WebLinks::Page::Help)
        WebLinks::zqOpenUrl(WebLinks::address(page));
    else
        WebLinks::openPlain(WebLinks::address(page));
}

void CocoaAppDelegate::showUpdateSource()
{
    // Worked out from the path of the running executable at each showing; nothing is kept between
    // calls.
    const UpdateSource source = UpdateSource::find(QCoreApplication::applicationFilePath(), &UpdateSource::dpkgOwner);
    QMessageBox::information(QApplication::activeWindow(), lc(QStringLiteral("update.title")),
                             source.message(BundleInfo::main()));
}

void CocoaAppDelegate::checkForUpdates()
{
    Updater::shared().zqCheckForUpdates();
    showUpdateSource();
}

void CocoaAppDelegate::checkForBetaUpdates()
{
    Updater::shared().zqCheckForBetaUpdates();
    showUpdateSource();
}

AppSettingsWindow& CocoaAppDelegate::settingsWindowController()
{
    // The options are fixed when the window is made. A change in the OCR languages or the debug
    // state afterwards does not reach a window that already exists.
    if (!m_settingsWindow) {
        AppSettingsWindow::Options options;
        options.debug = zqIsDebug();
        options.languages = zqVisionOCR::availableLanguages();
        options.checkForUpdates = [this] { checkForUpdates(); };
        options.helpPage = WebLinks::settingsHelpPage();
        m_settingsWindow = std::make_unique<AppSettingsWindow>(std::move(options));
    }
    return *m_settingsWindow;
}

void CocoaAppDelegate::doShowAppSettings()
{
    settingsWindowController().showWindow();
}

void CocoaAppDelegate::showScannerWindow(bool fileMode)
{
    const QString key = QStringLiteral("ScannerShowFileType");
    // A window made for the other mode cannot be reused. Example: with false stored and a window
    // open, a call with true closes and drops that window, stores true and makes a new one; a
    // second call with true finds both equal and just brings the window to the front.
    if (m_scannerWindowController && UserDefaults::standard().boolForKey(key) != fileMode) {
        m_scannerWindowController->close();
        m_scannerWindowController.reset();
    }
    // Stored before a new window is made: the constructor gets no mode, so the setting is what
    // carries it.
    UserDefaults::standard().setValue(key, fileMode);
    UserDefaults::standard().synchronize();
    if (!m_scannerWindowController) {
        m_scannerWindowController = std::make_unique<ScannerWindowController>();
        m_scannerWindowController->setDelegate(this);
    }
    m_scannerWindowController->show();
    m_scannerWindowController->raise();
    m_scannerWindowController->activateWindow();
}

void CocoaAppDelegate::handleScanData(const QByteArray& png)
{
    // A call from another thread is only logged; the page is still handled.
    if (!isMainThread())
        MuraLogger::warning(QStringLiteral("Code running outside of main thread."));
    // The controller's document comes first and the library that last had the focus stands in for
    // it. That one is held weakly, so it is null when the library is gone.
    auto target = m_libraryController->currentDocument();
    if (!target)
        target = lastActiveDocument();
    const auto session = LibrarySession::current();
    // Only the open library has an import; the one open is the current one.
    if (!target || !session || session->library() != target) {
        MuraLogger::warning(QStringLiteral("#scan no library is open: the scanned page is dropped"));
        return;
    }
    LibraryActions(session).handleData(png);
}

bool CocoaAppDelegate::debugItemsVisible() const
{
    return zqIsDebug();
}

void CocoaAppDelegate::helpdeckModifyInfo(QVariantMap& info)
{
    const QString firstLaunch = UserDefaults::standard().stringForKey(QStringLiteral("AppFirstLaunch"));
    if (!firstLaunch.isEmpty())
        info.insert(QStringLiteral("App First Launch"), firstLaunch);
    // The entry is there for a beta and absent otherwise; no NO is written.
    if (UserDefaults::standard().boolForKey(QStringLiteral("Beta")))
        info.insert(QStringLiteral("App Beta"), QStringLiteral("YES"));
    if (const auto session = LibrarySession::current()) {
        // The prefix keeps the library's keys apart from the application's: a key "Version" would
        // arrive as "Library Version" and overwrite nothing of the same plain name.
        const QVariantMap libraryInfo = session->libraryInfo();
        for (auto it = libraryInfo.constBegin(); it != libraryInfo.constEnd(); ++it)
            info.insert(QStringLiteral("Library ") + it.key(), it.value());
    }
}

QString CocoaAppDelegate::currentLibraryPath() const
{
    auto library = QYTabrinoLibrary::currentLibraryQuietly();
    return library ? library->fileURL() : QString();
}

// --- Bus ---

bool CocoaAppDelegate::activate()
{
    // The first visible main window in Qt's list is brought forward; hidden ones are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow*>(widget) && widget->isVisible()) {
            widget->raise();
            widget->activateWindow();
            return true;
        }
    }
    // The result is ignored on purpose: before set-up nothing is opened here, yet the answer stays
    // true, because it says that this instance shows windows, not that one was opened.
    applicationShouldOpenUntitledFile();
    return true;
}

// The answer tells whether the action is known, not how it went. Actions put on a zero timer run
// after this call has returned, so a caller on the bus does not wait for a panel to be answered.
bool CocoaAppDelegate::activateAction(const QString& name, const QVariantList& parameters)
{
    if (name == QLatin1String("new-library")) {
        // With a free place the library is made there with the form's defaults. Anything else
        // goes through the panel, which asks before what is at the place is replaced: a
        // request of another program never throws away what the user keeps there.
        const QString place = parameters.isEmpty() ? QString() : parameters.first().toString();
        const QFileInfo info(place);
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // asked as well. Example: a free /home/u/New is made at once; the same path already taken
        // goes to the panel with that place filled in; a relative "New" goes to the panel without
        // a place.
        if (info.isAbsolute() && !info.exists() && !info.isSymLink())
            createNewLibrary(place, StateCreate::makeDefault());
        else
            QTimer::singleShot(0, &m_context, [this, place = info.isAbsolute() ? place : QString()] {
                createNewLibraryAsking(place);
            });
        return true;
    }
    if (name == QLatin1String("open-library")) {
        QTimer::singleShot(0, &m_context, [this] { doOpenDocument(); });
        return true;
    }
    if (name == QLatin1String("import-clipboard")) {
        // What the user copied in another program goes into the library, as a paste would.
        QTimer::singleShot(0, &m_context, [this] {
            // The session is looked up inside the block, since there may be none until the default
            // library has opened. If the opening brought no library, the paste is dropped.
            openDefaultLibrary(true, [] {
                const auto session = LibrarySession::current();
                if (!session || !session->library())
                    return;
                (void)PasteboardHelper::shared().read(QGuiApplication::clipboard()->mimeData(), *session->library(),
                                                      session->import().get());
            });
        });
        return true;
    }
    if (name == QLatin1String("quit")) {
        // Put off so that this call can return its answer before the event loop is told to end.
        QTimer::singleShot(0, &m_context, [this] { doQuit(); });
        return true;
    }
    // The name comes from the caller and can have any length, so at most 100 characters of it go
    // into the log.
    MuraLogger::warning(QStringLiteral("#open Refused the unknown action ") + name.left(100));
    return false;
}

// Null without a session. The wrapper is made anew at each call and belongs to the caller, so none
// is kept here for a library that is closed later.
std::unique_ptr<ShellImport> CocoaAppDelegate::currentImport() const
{
    const auto session = LibrarySession::current();
    return session ? LibraryImport::of(session->import()) : nullptr;
}

void CocoaAppDelegate::importCommand(const QVariantMap& arguments, Answer answer)
{
    // The wrapper is a temporary that lives until perform() returns, while `answer` may run later,
    // so neither may hold on to the pointer. Without a session perform() gets null.
    ImportCommand::perform(arguments, currentImport().get(), std::move(answer));
}

ScriptCommandResult CocoaAppDelegate::exportCommand(const QVariantMap& arguments)
{
    // Held to the end of the call, which keeps the library alive while its context is in use;
    // without a library the context passed is null.
    auto library = QYTabrinoLibrary::currentLibraryQuietly();
    return ExportCommand::perform(arguments, library ? library->moc().get() : nullptr);
}

QString CocoaAppDelegate::commandLibraryPath()
{
    auto library = QYTabrinoLibrary::currentLibraryQuietly();
    return library ? library->packagePath() : QString();
}

// --- Outside requests ---

void CocoaAppDelegate::openLibrary(const QString& path, bool display, std::function<void()> reportedBack)
{
    // The controller gets the first chance to show the error. The general alert with the package's
    // file name appears only when presentError() returns false, so one failure does not bring two
    // alerts.
    m_libraryController->openDocument(
        path, display,
        [this, path, reportedBack](const QYTabrinoLibraryPtr&, bool, const std::optional<DomainError>& error) {
            // A library the user asked for that does not open says so, also where the
            // controller keeps quiet (a package without a valid identity).
            if (error && !m_libraryController->presentError(*error))
                zqShowErrorAlert(
                    lc(QStringLiteral("open.failed")).replace(QStringLiteral("%@"), QFileInfo(path).fileName()));
            // Runs after a failure too, once the error has been dealt with; setupApplication()
            // needs that to show the first-launch window and pass on its items. An empty function
            // is allowed.
            if (reportedBack)
                reportedBack();
        });
}

void CocoaAppDelegate::openDefaultLibrary(bool display, std::function<void()> block)
{
    m_libraryController->openDefaultDocument(display, std::move(block));
}

bool CocoaAppDelegate::hasCurrentLibrary() const
{
    return QYTabrinoLibrary::currentLibraryQuietly() != nullptr;
}

void CocoaAppDelegate::importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session)
{
    const auto import = currentImport();
    // Without an open library the URLs are dropped without a message, so a caller has to see to an
    // open one first.
    if (!import)
        return;
    (void)import->importUrls(urls, session);
    // The queue of a library waits for its window to be on screen; one opened without a window
    // (an import package handed over while the program was not running) has none to release it.
    if (const auto library = LibrarySession::current(); library && !library->windowController() && library->import())
        library->import()->kickOffImports();
}

void CocoaAppDelegate::importPdfData(const QByteArray& pdf)
{
    // Bare bytes have no file name to tell their kind, so the type goes along as a uniform type
    // identifier.
    if (const auto import = currentImport())
        (void)import->importData(pdf, QStringLiteral("com.adobe.pdf"), ImportSessionOptions{});
}

void CocoaAppDelegate::importInvoiceRecords(const QVariantList& records)
{
    // Takes the session's own import directly instead of the wrapper from currentImport(); without
    // a session or an import the records are dropped.
    if (const auto session = LibrarySession::current(); session && session->import())
        session->import()->importFromGrandTotal(records);
}

bool CocoaAppDelegate::confirmLinkImport(qsizetype bytes)
{
    // Tests whether an answer was set, not what it is: a preset false refuses the import without
    // asking, and an empty optional leads to the question.
    if (m_linkImportAnswer)
        return *m_linkImportAnswer;
    // Only Yes gives true, so closing the dialog counts as a refusal. The size is written for the
    // locale: 1536 bytes read 1.50 KiB in English.
    return QMessageBox::question(QApplication::activeWindow(), lc(QStringLiteral("link.importTitle")),
                                 lc(QStringLiteral("link.importQuestion"))
                                     .replace(QStringLiteral("%@"), QLocale().formattedDataSize(bytes)))
           == QMessageBox::Yes;
}

void CocoaAppDelegate::queueOnMain(std::function<void()> work)
{
    zqRunOnMainAsync(std::move(work));
}

// --- Library controller's windows ---

void CocoaAppDelegate::showFirstLaunchWindow()
{
    // Made at the first showing and used again afterwards. Should the window be destroyed in
    // between, the QPointer turns null and a new one is made.
    if (!m_fleWindow) {
        FirstLaunchWindow::Handlers handlers;
        handlers.create = [this] { doCreateNewDocument(); };
        handlers.open = [this] { doOpenDocument(); };
        handlers.openRecent = [this](const QString& path) { openDocumentAtUrl(path); };
        m_fleWindow = new FirstLaunchWindow(std::move(handlers));
    }
    // Filled in again at each showing, as libraries may have been opened or removed since the last
    // one.
    m_fleWindow->setRecentDocuments(recentDocumentPaths());
    m_fleWindow->show();
    m_fleWindow->raise();
    m_fleWindow->activateWindow();
    // The window is the timer's context, so the line is not logged if the window is gone before
    // the event loop gets to it.
    QTimer::singleShot(0, m_fleWindow.data(),
                       [] { MuraLogger::info(QStringLiteral("#app first-launch window shown")); });
}

void CocoaAppDelegate::hideFirstLaunchWindow()
{
    // Hidden, not deleted: the call can come from one of the window's own handlers, as with
    // `open`, which runs doOpenDocument().
    if (m_fleWindow)
        m_fleWindow->hide();
}

bool CocoaAppDelegate::presentError(const DomainError& error)
{
    QMessageBox::warning(QApplication::activeWindow(), lc(QStringLiteral("open.errorTitle")),
                         error.localizedDescription());
    // True tells that the error has been shown and needs no further alert.
    return true;
}

QStringList CocoaAppDelegate::recentDocumentPaths() const
{
    QStringList paths;
    // A library is a package folder, so an entry that is no directory now is left out. The stored
    // list stays as it is, and a library on a drive that was away shows up again when the drive is
    // back.
    for (const QString& path : UserDefaults::standard().value(kRecentKey).toStringList())
        if (QFileInfo(path).isDir())
            paths << path;
    return paths;
}

void CocoaAppDelegate::noteRecentDocument(const QString& packagePath)
{
    QStringList paths = UserDefaults::standard().value(kRecentKey).toStringList();
    // Removing before prepending moves a known path to the front instead of listing it twice: with
    // A, B, C stored, noting B gives B, A, C. Paths are compared as text, so two spellings of one
    // folder make two entries.
    paths.removeAll(packagePath);
    paths.prepend(packagePath);
    // With ten paths stored, a new one makes eleven and the oldest, at the end, is dropped. A
    // loop, so that a longer stored list is cut to ten as well.
    while (paths.size() > kRecentCount)
        paths.removeLast();
    UserDefaults::standard().setValue(kRecentKey, paths);
    UserDefaults::standard().synchronize();
}
