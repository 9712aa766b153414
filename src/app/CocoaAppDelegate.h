#pragma once

#include "app/AppActions.h"
#include "app/BusRequests.h"
#include "app/CommandLine.h"
#include "app/FirstLaunchWindow.h"
#include "app/MuraAppDelegate.h"
#include "app/OutsideRequests.h"

#include "window/MuraScanDelegate.h"

#include "library/QYLibraryController.h"
#include "library/StateCreate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AppSettingsWindow;
class DesktopNotifications;
class ScannerWindowController;
class ShellImport;

// The application delegate's middle layer: the launch steps, the one library controller, the
// first-launch window, requests from outside and from the bus, the application's menu actions and
// termination. Main thread.
class CocoaAppDelegate : public MuraAppDelegate,
                         public AppActions,
                         public BusRequests,
                         public OutsideRequestTarget,
                         public LibraryControllerUI,
                         public MuraScanDelegate
{
public:
    CocoaAppDelegate();
    ~CocoaAppDelegate() override;

    // The registered defaults; once, before the delegate is made.
    static void initialize(const QString& version);

    // --- Launch and termination ---
    void applicationWillFinishLaunching();
    virtual void applicationDidFinishLaunching(const CommandLine& commandLine);
    void setupApplication(const CommandLine& commandLine);
    // The one message about a settings file that was damaged when the program read it.
    void tellOfDamagedSettings();
    bool setupDone() const { return m_setupDone; }
    // False before set-up has run; afterwards the default library is opened.
    bool applicationShouldOpenUntitledFile();
    void applicationWillResignActive();
    // Saves, closes and cleans up; the program always ends afterwards.
    void applicationShouldTerminate();

    QYLibraryController& documentController() { return *m_libraryController; }
    OutsideRequests& outsideRequests() { return m_outside; }
    std::shared_ptr<QYTabrinoLibrary> lastActiveDocument() const { return m_lastActiveDocument.lock(); }
    FirstLaunchWindow* fleWindow() const { return m_fleWindow; }

    void openDefaultDocument() { m_libraryController->openDefaultDocument(true); }
    void openDocumentAtUrl(const QString& path) { m_libraryController->openDocumentAtUrl(path); }
    // Creates the library at `packagePath` with the form's state and opens it; false (and the
    // reason shown) when it could not be made.
    bool createNewLibrary(const QString& packagePath, const StateCreate& state);
    // The new-library panel, on the place given (name and folder) or the usual one.
    void createNewLibraryAsking(const QString& place);

    using MuraAppDelegate::showSupportForm;

    // --- AppActions ---
    void doCreateNewDocument() override;
    void doOpenDocument() override;
    void doGenerateFakeData() override;
    // The sample library's generation at a chosen place; opens the package afterwards, whatever
    // came of the generation (a package that could not be made fails to open with its reason).
    void generateSampleLibrary(const QString& packagePath, const StateCreate& state);
    void doQuit() override;
    void doShowAppSettings() override;
    // The application settings window, made at its first opening and kept for the process.
    AppSettingsWindow& settingsWindowController();
    void doImportFromScanner() override { showScannerWindow(false); }
    void doImportFromScannerWithFileMode() override { showScannerWindow(true); }
    ScannerWindowController* scannerWindowController() const { return m_scannerWindowController.get(); }
    void doShowWebPage(WebLinks::Page page) override;
    void doShowSupportForm() override
    {
        supportDocumentPaths.clear();
        showSupportForm();
    }
    void doOpenBugReport() override { MuraAppDelegate::doOpenBugReport(); }
    void doOpenFeatureRequest() override { MuraAppDelegate::doOpenFeatureRequest(); }
    void doOpenLogFile() override { MuraAppDelegate::doOpenLogFile(); }
    void checkForUpdates() override;
    void checkForBetaUpdates() override;
    void doError() override { MuraAppDelegate::doError(); }
    void doCrash() override { MuraAppDelegate::doCrash(); }
    bool debugItemsVisible() const override;

    // --- BusRequests ---
    bool activate() override;
    bool open(const QList<QUrl>& urls) override
    {
        m_outside.openURLs(urls);
        return true;
    }
    bool activateAction(const QString& name, const QVariantList& parameters) override;
    void importCommand(const QVariantMap& arguments, Answer answer) override;
    ScriptCommandResult exportCommand(const QVariantMap& arguments) override;
    QString commandLibraryPath() override;

    // --- OutsideRequestTarget ---
    void openLibrary(const QString& path, bool display, std::function<void()> reportedBack) override;
    void openDefaultLibrary(bool display, std::function<void()> block) override;
    bool hasCurrentLibrary() const override;
    void importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session) override;
    void importPdfData(const QByteArray& pdf) override;
    void importInvoiceRecords(const QVariantList& records) override;
    void showSupportForm(const QString& threadId) override { handleSupportURL(threadId); }
    bool confirmLinkImport(qsizetype bytes) override;
    void queueOnMain(std::function<void()> work) override;

    // --- LibraryControllerUI ---
    void showFirstLaunchWindow() override;
    void hideFirstLaunchWindow() override;
    bool presentError(const DomainError& error) override;
    QStringList recentDocumentPaths() const override;
    void noteRecentDocument(const QString& packagePath) override;

    // --- MuraScanDelegate ---
    // A scanned page into the current library, else the last active one; dropped without either.
    void handleScanData(const QByteArray& png) override;

    // --- MuraAppDelegate ---
    static QString crashReporterDSN();
    static QString crashReporterURL();
    QString helpdeckProductName() const override { return QStringLiteral("Papyrant"); }
    QString githubProjectName() const override { return QStringLiteral("tabrino-api"); }

    // Answers to link imports without asking (tests, the end-to-end run).
    void setLinkImportAnswer(std::optional<bool> answer) { m_linkImportAnswer = answer; }

protected:
    void helpdeckModifyInfo(QVariantMap& info) override;
    QString currentLibraryPath() const override;

private:
    std::unique_ptr<ShellImport> currentImport() const;
    void handleFocusWindowChanged();
    // The version and where it came from: updates come from there, never from the program.
    void showUpdateSource();
    void showScannerWindow(bool fileMode);

    std::unique_ptr<QYLibraryController> m_libraryController;
    OutsideRequests m_outside;
    QPointer<FirstLaunchWindow> m_fleWindow;
    std::unique_ptr<AppSettingsWindow> m_settingsWindow;
    std::unique_ptr<ScannerWindowController> m_scannerWindowController;
    std::weak_ptr<QYTabrinoLibrary> m_lastActiveDocument;
    DesktopNotifications* m_notifications = nullptr;
    QObject m_context; // receiver of the application's signals
    bool m_setupDone = false;
    bool m_terminated = false;
    std::optional<bool> m_linkImportAnswer;
};
