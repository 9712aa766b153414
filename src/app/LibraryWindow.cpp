/*
 * Builds a library window with two stacked pages, a loading note and a list of documents, and
 * fills the list by a fetch from the library. Control comes in from two sides: finishLoading()
 * says that the records are there, and Qt sends the show and close events. Refreshes asked for
 * before finishLoading() do nothing; later ones come from notifications, through the event loop.
 * The library is held weakly, so it is locked at each use, and the work is skipped when it is
 * gone.
 */
#include "app/LibraryWindow.h"

#include "app/AppActions.h"

#include "import/QYImport.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

// library must not be null, as its display name is read here. Only a weak pointer to it is kept,
// while actions is kept by reference and has to outlive the window.
LibraryWindow::LibraryWindow(const std::shared_ptr<QYTabrinoLibrary>& library, AppActions& actions)
    : m_library(library), m_actions(actions), m_libraryActions(library)
{
    setObjectName(QStringLiteral("libraryWindow"));
    setWindowTitle(library->displayName());
    m_stack = new QStackedWidget(this);
    m_loading = new QLabel(lc(QStringLiteral("l.loading")), m_stack);
    m_loading->setAlignment(Qt::AlignCenter);
    m_list = new QListWidget(m_stack);
    m_list->setObjectName(QStringLiteral("documentList"));
    m_list->setAccessibleName(lc(QStringLiteral("l.documents")));
    // The first page added to a QStackedWidget becomes the current one, so the loading note shows
    // until finishLoading() switches to the list.
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_list);
    setCentralWidget(m_stack);
    resize(900, 600);
    buildMenus();

    NotificationCenter& centre = NotificationCenter::defaultCenter();
    for (const QString& name :
         {NOTIFICATION_didImportItem, NOTIFICATION_didChangeDocumentCount, NOTIFICATION_shouldUpdateView})
        m_observers << centre.addObserver(name, nullptr, [this](const Notification&) {
            // Queued, so the fetch runs in the window's thread after the poster has returned, not
            // in the middle of its change. With this as the context object, Qt drops the call if
            // the window is destroyed first.
            QMetaObject::invokeMethod(
                this, [this] { refreshDocuments(); }, Qt::QueuedConnection);
        });
}

// The observers capture this as a plain pointer, so their tokens must be given back before the
// window is gone.
LibraryWindow::~LibraryWindow()
{
    for (int token : std::as_const(m_observers))
        NotificationCenter::defaultCenter().removeObserver(token);
}

void LibraryWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(lc(QStringLiteral("menu.file")));
    file->addAction(lc(QStringLiteral("menu.newLibrary")), QKeySequence(QStringLiteral("Ctrl+Shift+N")),
                    [this] { m_actions.doCreateNewDocument(); });
    file->addAction(lc(QStringLiteral("menu.openLibrary")), QKeySequence::Open, [this] { m_actions.doOpenDocument(); });
    file->addSeparator();
    file->addAction(lc(QStringLiteral("menu.import")), QKeySequence(QStringLiteral("Ctrl+I")),
                    [this] { m_libraryActions.doImport(this); });
    file->addAction(lc(QStringLiteral("menu.newEntry")), QKeySequence::New, [this] { m_libraryActions.doNewEntry(); });
    file->addAction(lc(QStringLiteral("menu.saveCopy")), [this] { m_libraryActions.doSaveCopyTo(); });
    file->addSeparator();
    // close() sends a close event, so the library can still refuse in closeEvent().
    file->addAction(lc(QStringLiteral("menu.close")), QKeySequence::Close, [this] { close(); });
    file->addAction(lc(QStringLiteral("menu.quit")), QKeySequence::Quit, [this] { m_actions.doQuit(); });

    QMenu* libraryMenu = menuBar()->addMenu(lc(QStringLiteral("menu.library")));
    libraryMenu->addAction(lc(QStringLiteral("menu.sync")), [this] {
        if (auto library = m_library.lock())
            library->doSync();
    });
    libraryMenu->addAction(lc(QStringLiteral("menu.emptyTrash")), [this] {
        const auto answer =
            QMessageBox::warning(this, lc(QStringLiteral("trash.alertTitle")), lc(QStringLiteral("trash.alertMessage")),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        // Called on Cancel too, with false. Cancel is the default button, so a quick Return does
        // not confirm.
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

    // Read once, while the menus are built: a later change does not reach this window's menu bar.
    if (m_actions.debugItemsVisible()) {
        QMenu* debug = menuBar()->addMenu(lc(QStringLiteral("menu.debug")));
        debug->addAction(lc(QStringLiteral("menu.testError")), [this] { m_actions.doError(); });
        debug->addAction(lc(QStringLiteral("menu.testCrash")), [this] { m_actions.doCrash(); });
    }
}

// The order matters: refreshDocuments() returns early until m_loaded is set, and the list is
// filled before its page comes to the front, so it is not seen empty first. reportShown() comes
// last because it needs m_loaded and logs the number of rows.
void LibraryWindow::finishLoading()
{
    m_loaded = true;
    refreshDocuments();
    m_stack->setCurrentWidget(m_list);
    reportShown();
}

// Rebuilds the whole list, so a selection in it is lost. Before loading or without a library the
// old rows stay.
void LibraryWindow::refreshDocuments()
{
    auto library = m_library.lock();
    if (!m_loaded || !library || !library->moc())
        return;
    FetchRequest request(QString::fromUtf16(DocumentSchema::kEntityName),
                         Predicate::parse(QStringLiteral("(deleted_ <> TRUE AND archived <> TRUE)")));
    request.sortDescriptors = {SortDescriptor(QStringLiteral("importGroupDate"), false)};
    const QList<ManagedObject*> documents = library->moc()->zqFetchRequest(request);
    m_list->clear();
    for (ManagedObject* object : documents) {
        auto* document = dynamic_cast<DocumentSchema*>(object);
        // Skipped objects get no row, which is why the status bar counts the list and not the
        // fetch: 10 objects with one of another type give 9.
        if (!document)
            continue;
        const QString title = document->title().isEmpty() ? lc(QStringLiteral("l.untitled")) : document->title();
        auto* item = new QListWidgetItem(title, m_list);
        // The row keeps the uid instead of a pointer, so it does not depend on how long the record
        // lives.
        item->setData(Qt::UserRole, document->uid());
    }
    statusBar()->showMessage(
        lc(QStringLiteral("l.documentCount")).replace(QStringLiteral("%@"), QString::number(m_list->count())));
}

void LibraryWindow::showEvent(QShowEvent* event)
{
    QYWindow::showEvent(event);
    // The library's imports wait until its window is on screen.
    if (auto library = m_library.lock())
        if (auto import = std::dynamic_pointer_cast<QYImport>(library->importModule()))
            import->kickOffImports();
    reportShown();
}

// Called from both finishLoading() and showEvent(), in whichever order they come: the first call
// finds a condition unmet and returns, the second one logs. m_reported is set before the timer
// fires, so another call in between cannot log twice.
void LibraryWindow::reportShown()
{
    if (m_reported || !m_loaded || !isVisible())
        return;
    m_reported = true;
    // After the first paint: the user sees the list.
    QTimer::singleShot(0, this, [this] {
        MuraLogger::info(QStringLiteral("#app main window shown with ") + QString::number(m_list->count())
                         + QStringLiteral(" documents"));
    });
}

// The library is asked before the base class sees the event; ignoring the event keeps the window
// open. With the library gone there is nobody to ask and the window closes.
void LibraryWindow::closeEvent(QCloseEvent* event)
{
    auto library = m_library.lock();
    if (library && !library->windowShouldClose()) {
        event->ignore();
        return;
    }
    QYWindow::closeEvent(event);
}
