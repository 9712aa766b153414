/*
 * Joins the base library window to the session of an open library: it hands the base callbacks for
 * detail, export, printing, import and settings, and adds the menus. The callbacks carry document
 * uids, which are turned into records only when needed. Library and session are held weakly, so
 * commands that go through them do nothing once letGoOfLibrary() has run. Starting the imports and
 * logging the first list each wait for two events that may come in either order, so both events
 * call the same method and that method checks its conditions. Closing is up to the session.
 */
#include "app/MainWindow.h"

#include "app/AppActions.h"
#include "app/LibrarySession.h"
#include "app/PdfPrinting.h"
#include "app/QYGlobal.h"

#include "detail/DocumentDetailView.h"
#include "detail/PdfView.h"
#include "detail/QYInfoViewController.h"
#include "detail/ScriptFoundSource.h"

#include "kit/NamedImage.h"

#include "window/DocumentViewMode.h"
#include "window/EditCommands.h"

#include "export/QYExport.h"
#include "export/QYReport.h"
#include "settings/LibrarySettingsView.h"
#include "settings/LibrarySettingsViewController.h"

#include "import/QYImport.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

// session and its library must not be null, since both are used at once. The order below matters:
// the detail view comes before buildMenus(), which takes the PDF view from it, and buildMenus()
// comes before the tool bar lines, which use the settings action it makes.
MainWindow::MainWindow(const std::shared_ptr<LibrarySession>& session, AppActions& actions,
                       const QString& scriptsFolder)
    : LibraryWindow(session->library(), QYGlobal::sharedObject().datePeriodNames()),
      m_library(session->library()),
      m_session(session),
      m_actions(actions),
      m_libraryActions(session)
{
    setObjectName(QStringLiteral("libraryWindow"));
    setWindowTitle(session->library()->displayName());
    setImport(session->import());
    setState(session->state());
    setExportCommands({[this](const QStringList& uids) { exportDocuments(uids); },
                       [this](const QStringList& uids) { printFormatted(uids); }});
    setSearchString(session->searchString());
    // Held weakly so that the detail view does not keep a closed library alive. The tax rates are
    // looked up whenever the view asks; without a library, its context or its settings the list is
    // empty.
    std::weak_ptr<QYTabrinoLibrary> weak = session->library();
    m_detailView = new DocumentDetailView(ScriptFoundSource::make(scriptsFolder), [weak] {
        auto shown = weak.lock();
        SettingsSchema* settings = shown && shown->moc() ? shown->settingsShare() : nullptr;
        return settings ? settings->zqTaxRatesList() : QList<Decimal>();
    });
    m_detailView->setSearchTextSource([this] { return searchString(); });
    setDetailPane(m_detailView, [this](const QString& uid) { showDetail(uid); });
    // The detail's buttons act on the document it shows, the one selected in the list.
    connect(m_detailView->infoController(), &QYInfoViewController::confirmRequested, this,
            [this] { confirmFromMenu(); });
    connect(m_detailView->infoController(), &QYInfoViewController::rejectRequested, this, [this] { trashSelected(); });
    setDocumentOutput({[this](const QStringList& uids) { reportDocuments(uids); },
                       [this](const QStringList& uids) { printDocuments(uids); }});
    // A shared pointer in this callback would keep the session alive for as long as the callback
    // is held. The session is therefore locked when the page is asked for, and a closed library
    // gives no page.
    std::weak_ptr<LibrarySession> weakSession = session;
    setLibrarySettingsPage([weakSession]() -> ViewController* {
        const auto shown = weakSession.lock();
        if (!shown || !shown->library() || !shown->library()->moc())
            return nullptr;
        // The page is built for the open library, the session's.
        return new LibrarySettingsViewController(shown->sources(), shown->library());
    });
    buildMenus();
    setImportCommands({[this] { m_libraryActions.doImport(this); }, [this] { m_libraryActions.doImportFolder(this); },
                       [this] { m_libraryActions.doImportWebAddress(this); },
                       [this] { m_libraryActions.doOpenImportHelpPage(); }});
    setShareCommand([this](QWidget* anchor) { doShare(anchor); });
    // The library settings are at hand in the tool bar too, after the import menu.
    m_librarySettingsAction->setIcon(namedImage(QStringLiteral("preferences-other")));
    addToolbarAction(m_librarySettingsAction);
    // Loading may finish before or after the window is shown, so showEvent() calls
    // releaseImports() as well.
    connect(this, &LibraryWindow::loadingFinished, this, &MainWindow::releaseImports);
    // Only the first count is kept: with 12 rows and later 15, m_shownRows stays 12. An empty list
    // counts too, as 0 differs from the initial -1.
    connect(this, &LibraryWindow::rowsShown, this, [this](int count) {
        if (m_shownRows < 0)
            m_shownRows = count;
        reportShown();
    });
}

MainWindow::~MainWindow() = default;

// Keeps the order of the uids and drops those without a record, so the result can be shorter:
// three uids, one of them deleted for good, give two records. The pointers are looked up afresh
// for each command and are not stored here.
QList<DocumentSchema*> MainWindow::records(const QStringList& uids) const
{
    QList<DocumentSchema*> found;
    auto library = m_library.lock();
    if (!library || !library->moc())
        return found;
    for (const QString& uid : uids)
        if (DocumentSchema* record = BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), uid))
            found << record;
    return found;
}

// The locked session keeps the report object's owner alive during the call. The records may be an
// empty list, which is passed on as it is.
void MainWindow::reportDocuments(const QStringList& uids)
{
    const auto session = m_session.lock();
    if (session && session->report())
        session->report()->reportForPositions(records(uids), this);
}

// Prints through the report object and from records, whereas printFormatted() goes through the
// exporter and passes uids.
void MainWindow::printDocuments(const QStringList& uids)
{
    const auto session = m_session.lock();
    if (session && session->report())
        session->report()->printForPositions(records(uids), this);
}

// The pointers are reset before the detail is emptied, so a selection arriving from then on finds
// no library in showDetail() and leaves the detail empty. closeEvent() then has no session to ask
// either.
void MainWindow::letGoOfLibrary()
{
    m_library.reset();
    m_session.reset();
    m_detailPath.clear();
    m_detailView->setRecord(nullptr, QString());
}

// An empty uid, an unknown one or a closed library all give a null record, which empties the
// detail. It may also run again for the document already shown. If that had no file at first and
// now has one, the old path "" differs from the new one, so the view is emptied and then given the
// same record with its file.
void MainWindow::showDetail(const QString& uid)
{
    auto library = m_library.lock();
    DocumentSchema* record = library && library->moc() && !uid.isEmpty()
                                 ? BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), uid)
                                 : nullptr;
    const QString path = record ? record->zqAssetFileUrl().toLocalFile() : QString();
    // A document selected while it was imported gets its file later: the detail shows it then.
    if (record && record == m_detailView->record() && path != m_detailPath)
        m_detailView->setRecord(nullptr, QString());
    // Logged only when the path is new and not empty, so selecting the same document again adds no
    // line.
    if (record && path != m_detailPath && !path.isEmpty())
        MuraLogger::info(QStringLiteral("#app the detail shows the file of ") + uid);
    // Stored only now, because both comparisons above need the previous path.
    m_detailPath = path;
    m_detailView->setRecord(record, path);
}

// An empty list stands for the whole library here, not for an empty selection; exportLibrary()
// relies on that. A caller that means "nothing selected" must not come this far.
void MainWindow::exportDocuments(const QStringList& uids)
{
    const auto session = m_session.lock();
    QYExport* exporter = session ? session->exporter() : nullptr;
    if (!exporter)
        return;
    if (uids.isEmpty())
        exporter->doExport(this);
    else
        exporter->exportForPositions(uids, this);
}

void MainWindow::exportLibrary()
{
    exportDocuments({});
}

// Unlike exportDocuments(), an empty list prints nothing.
void MainWindow::printFormatted(const QStringList& uids)
{
    const auto session = m_session.lock();
    QYExport* exporter = session ? session->exporter() : nullptr;
    if (!exporter || uids.isEmpty())
        return;
    // The callback may run after the window is gone. The guarded pointer is then null, and
    // printing is skipped.
    QPointer<MainWindow> self(this);
    exporter->exportPDFForPositions(uids, true, false, this, [self](const QString& path) {
        // An empty path means there is no file, so there is nothing to print or to remove.
        if (path.isEmpty())
            return;
        // The clean-up after this does not depend on the window. It removes the whole folder
        // around the file: for /tmp/job/a.pdf that is /tmp/job with all it holds, so the exporter
        // has to give each print job a folder of its own.
        if (self)
            PdfPrinting::print(path, QStringLiteral("Tabrino"), self);
        // The file was written for this print job only.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
    });
}

// The settings are brought up first, because the section can only be chosen on a page that exists.
// If there is no page, or it is of another class, the cast gives null and the section is ignored.
// An empty section leaves the page where it is.
void MainWindow::showLibrarySettings(const QString& section)
{
    if (!isLibrarySettingsActive())
        doShowLibrarySettings();
    if (auto* page = qobject_cast<LibrarySettingsView*>(librarySettingsPage()); page && !section.isEmpty())
        page->showSection(section);
}

// Read from the settings at each call, so a change counts from the next question on. A missing
// library, missing settings or an unset flag all mean no.
bool MainWindow::paymentsShown() const
{
    const auto library = m_library.lock();
    const SettingsSchema* settings = library ? library->settingsShare() : nullptr;
    return settings && settings->flagValue(QStringLiteral("sShowPayment")).value_or(false);
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(lc(QStringLiteral("menu.file")));
    file->addAction(lc(QStringLiteral("menu.newLibrary")), QKeySequence(QStringLiteral("Ctrl+Shift+N")),
                    [this] { m_actions.doCreateNewDocument(); });
    file->addAction(lc(QStringLiteral("menu.openLibrary")), QKeySequence::Open, [this] { m_actions.doOpenDocument(); });
    file->addAction(lc(QStringLiteral("menu.newSampleLibrary")), [this] { m_actions.doGenerateFakeData(); });
    file->addSeparator();
    file->addAction(lc(QStringLiteral("menu.import")), QKeySequence(QStringLiteral("Ctrl+I")),
                    [this] { m_libraryActions.doImport(this); });
    file->addAction(lc(QStringLiteral("menu.importFromScanner")), [this] { m_actions.doImportFromScanner(); });
    file->addAction(lc(QStringLiteral("menu.importFromScannerWithFileMode")),
                    [this] { m_actions.doImportFromScannerWithFileMode(); });
    file->addAction(lc(QStringLiteral("menu.importFromGrandTotal")),
                    [this] { m_libraryActions.doImportFromGrandTotal(this); });
    file->addAction(lc(QStringLiteral("menu.newEntry")), QKeySequence::New, [this] { newEntry(); });
    file->addAction(lc(QStringLiteral("menu.saveCopy")), [this] { m_libraryActions.doSaveCopyTo(); });
    file->addSeparator();
    file->addAction(lc(QStringLiteral("menu.export")), QKeySequence(QStringLiteral("Ctrl+E")),
                    [this] { exportCurrent(); });
    file->addAction(lc(QStringLiteral("menu.exportLibrary")), [this] { exportLibrary(); });
    file->addAction(lc(QStringLiteral("menu.printFormatted")), QKeySequence::Print,
                    [this] { printCurrentFormatted(); });
    file->addSeparator();
    file->addAction(lc(QStringLiteral("menu.close")), QKeySequence::Close, [this] { close(); });
    file->addAction(lc(QStringLiteral("menu.quit")), QKeySequence::Quit, [this] { m_actions.doQuit(); });

    // Called at this point because menus stand in the bar in the order they are added: File, Edit,
    // View, Library, Help.
    buildEditAndViewMenus();

    QMenu* libraryMenu = menuBar()->addMenu(lc(QStringLiteral("menu.library")));
    m_librarySettingsAction =
        libraryMenu->addAction(lc(QStringLiteral("menu.librarySettings")), [this] { doShowLibrarySettings(); });
    libraryMenu->addSeparator();
    // These two actions come from the base window and are shared with it, so their state and
    // shortcut exist only once.
    libraryMenu->addAction(findAction());
    libraryMenu->addAction(clipboardSearchAction());
    QMenu* journal = libraryMenu->addMenu(lc(QStringLiteral("menu.journal")));
    // Filled each time it opens, so its entries are those of that moment.
    connect(journal, &QMenu::aboutToShow, this, [this, journal] { fillJournalMenu(journal); });
    libraryMenu->addAction(lc(QStringLiteral("menu.confirm")), QKeySequence(QStringLiteral("Ctrl+Return")),
                           [this] { confirmFromMenu(); });
    // Alt closes a menu under X11 before an item's Alt variant can be chosen: confirming as paid
    // has an item of its own, shown where the library keeps payments.
    QAction* confirmPaid = libraryMenu->addAction(lc(QStringLiteral("menu.confirmPaid")),
                                                  QKeySequence(QStringLiteral("Ctrl+Shift+Return")),
                                                  [this] { confirmSelected(paymentsShown(), false); });
    // Visibility is brought up to date only when the menu opens. The shortcut can fire before
    // that, so the item's handler asks paymentsShown() itself: in a library without payments it
    // passes false.
    connect(libraryMenu, &QMenu::aboutToShow, this, [this, confirmPaid] { confirmPaid->setVisible(paymentsShown()); });
    // The uids are taken when the item is chosen, not when the menu is built.
    libraryMenu->addAction(lc(QStringLiteral("menu.report")), QKeySequence(QStringLiteral("Ctrl+Shift+R")),
                           [this] { reportDocuments(currentUids()); });
    libraryMenu->addAction(lc(QStringLiteral("menu.sync")), [this] {
        if (auto library = m_library.lock())
            library->doSync();
    });
    libraryMenu->addAction(lc(QStringLiteral("menu.emptyTrash")), [this] {
        const auto answer =
            QMessageBox::warning(this, lc(QStringLiteral("trash.alertTitle")), lc(QStringLiteral("trash.alertMessage")),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        // Also called on Cancel, with false, so the decision travels as the argument.
        m_libraryActions.doTrashDeletePermanentlyAll(answer == QMessageBox::Ok);
    });

    QMenu* help = menuBar()->addMenu(lc(QStringLiteral("menu.help")));
    help->addAction(lc(QStringLiteral("menu.helpPages")), QKeySequence::HelpContents,
                    [this] { m_actions.doShowWebPage(WebLinks::Page::Help); });
    help->addAction(lc(QStringLiteral("menu.searchHelp")), [this] { m_libraryActions.doSearchHelp(); });
    help->addAction(lc(QStringLiteral("menu.importHelp")), [this] { m_libraryActions.doOpenImportHelpPage(); });
    help->addAction(lc(QStringLiteral("menu.videos")), [this] { m_actions.doShowWebPage(WebLinks::Page::Videos); });
    help->addAction(lc(QStringLiteral("menu.newsletter")),
                    [this] { m_actions.doShowWebPage(WebLinks::Page::Newsletter); });
    QMenu* follow = help->addMenu(lc(QStringLiteral("menu.follow")));
    follow->addAction(QStringLiteral("Bluesky"), [this] { m_actions.doShowWebPage(WebLinks::Page::Bluesky); });
    follow->addAction(QStringLiteral("Mastodon"), [this] { m_actions.doShowWebPage(WebLinks::Page::Mastodon); });
    follow->addAction(QStringLiteral("Facebook"), [this] { m_actions.doShowWebPage(WebLinks::Page::Facebook); });
    help->addSeparator();
    help->addAction(lc(QStringLiteral("menu.supportForm")), [this] { m_actions.doShowSupportForm(); });
    help->addAction(lc(QStringLiteral("menu.bugReport")), [this] { m_actions.doOpenBugReport(); });
    help->addAction(lc(QStringLiteral("menu.featureRequest")), [this] { m_actions.doOpenFeatureRequest(); });
    help->addAction(lc(QStringLiteral("menu.openLog")), [this] { m_actions.doOpenLogFile(); });
    help->addSeparator();
    help->addAction(lc(QStringLiteral("menu.checkUpdates")), [this] { m_actions.checkForUpdates(); });
    help->addAction(lc(QStringLiteral("menu.checkBetaUpdates")), [this] { m_actions.checkForBetaUpdates(); });

    // Asked only once, so the debug menu stays as it was when the window was made.
    if (m_actions.debugItemsVisible()) {
        QMenu* debug = menuBar()->addMenu(lc(QStringLiteral("menu.debug")));
        debug->addAction(lc(QStringLiteral("menu.testError")), [this] { m_actions.doError(); });
        debug->addAction(lc(QStringLiteral("menu.testCrash")), [this] { m_actions.doCrash(); });
    }
}

// The edit commands and view modes are looked up among the window's children; if one is not found,
// its items and separator are left out. m_detailView must already exist.
void MainWindow::buildEditAndViewMenus()
{
    QMenu* edit = menuBar()->addMenu(lc(QStringLiteral("menu.edit")));
    if (auto* commands = findChild<EditCommands*>()) {
        commands->fillMenu(edit);
        edit->addSeparator();
    }
    // Ctrl+, on every desktop (not all of them name a key for the preferences).
    m_preferencesAction =
        edit->addAction(lc(QStringLiteral("menu.preferences")), QKeySequence(QStringLiteral("Ctrl+,")),
                        [this] { m_actions.doShowAppSettings(); });
    // On macOS this role moves the item to the application menu; elsewhere it stays under Edit.
    m_preferencesAction->setMenuRole(QAction::PreferencesRole);

    QMenu* view = menuBar()->addMenu(lc(QStringLiteral("menu.view")));
    if (auto* modes = findChild<DocumentViewMode*>()) {
        view->addAction(modes->modeAction(DocumentViewMode::List));
        view->addAction(modes->modeAction(DocumentViewMode::Table));
        view->addSeparator();
    }
    // The PDF view is the receiver of the zoom items, so Qt drops these connections when the view
    // is destroyed.
    PdfView* pages = &m_detailView->pdfView();
    view->addAction(lc(QStringLiteral("Zoom In")), QKeySequence::ZoomIn, pages, &PdfView::zoomIn);
    view->addAction(lc(QStringLiteral("Zoom Out")), QKeySequence::ZoomOut, pages, &PdfView::zoomOut);
    view->addAction(lc(QStringLiteral("Fit Width")), QKeySequence(QStringLiteral("Ctrl+0")), pages, &PdfView::fitWidth);
}

void MainWindow::showEvent(QShowEvent* event)
{
    LibraryWindow::showEvent(event);
    releaseImports();
    reportShown();
}

void MainWindow::releaseImports()
{
    // The library's imports wait until its window is on screen and the first read has brought the
    // library's records: a document made before would not find the library's settings (its
    // currency) and would make an empty settings record of its own.
    if (!isVisible() || !isLoaded())
        return;
    // this-> is needed: inside its own initializer the plain name import already means the new
    // variable. A later show of the window comes through here again and repeats the call.
    if (const auto import = this->import())
        import->kickOffImports();
}

// Needs the first row count and a visible window. If 12 rows arrive while the window is hidden,
// the call returns and showEvent() logs the 12 later; if the window shows first, m_shownRows is
// still -1 and the rowsShown handler logs.
void MainWindow::reportShown()
{
    if (m_reported || m_shownRows < 0 || !isVisible())
        return;
    m_reported = true;
    // After the first paint: the user sees the list.
    QTimer::singleShot(0, this, [this] {
        MuraLogger::info(QStringLiteral("#app main window shown with ") + QString::number(m_shownRows)
                         + QStringLiteral(" documents"));
    });
}

// The session decides before the base class sees the event. Ignoring the event keeps the window
// open, and without a session the window closes unasked.
void MainWindow::closeEvent(QCloseEvent* event)
{
    const auto session = m_session.lock();
    if (session && !session->windowShouldClose()) {
        event->ignore();
        return;
    }
    LibraryWindow::closeEvent(event);
}
