#include "window/LibraryWindow.h"

#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/ModifierKeys.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/ShownText.h"
#include "import/QYImport.h"
#include "kit/NamedImage.h"
#include "kit/WindowEditing.h"
#include "library/QYTabrinoLibrary.h"
#include "model/ArrayController.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "store/ManagedObjectContext.h"
#include "window/ClipboardCommands.h"
#include "window/DocumentCommands.h"
#include "window/DocumentListModel.h"
#include "window/DocumentSharing.h"
#include "window/DocumentViewMode.h"
#include "window/EditCommands.h"
#include "window/LibraryDragAndDrop.h"
#include "window/MainViewController.h"
#include "window/PaneChoice.h"
#include "window/PlaceholderPane.h"
#include "window/QYDashboardViewController.h"
#include "window/QYTreeController.h"
#include "window/SearchFieldArrows.h"
#include "window/SettingsPopoverHost.h"

#include "kit/QYLabel.h"
#include "kit/QYMenu.h"
#include "kit/QYScrollView.h"
#include "kit/QYView.h"
#include "kit/ViewController.h"
#include "kit/ViewGeometry.h"
#include "window/SourceOpening.h"
#include "window/SourceRowDelegate.h"
#include "window/SourceTreeModel.h"

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

LibraryWindow::LibraryWindow(std::shared_ptr<ManagedObjectContext> context, QHash<int, QStringList> periodNames,
                             QWidget* parent)
    : QYWindow(parent),
      m_context(std::move(context)),
      m_periodNames(std::move(periodNames)),
      m_treeModel(new SourceTreeModel(this)),
      m_documents(new DocumentListModel(m_context, this)),
      m_controller(new MainViewController(m_context, m_treeModel, m_periodNames, this)),
      m_tree(new QYOutlineView),
      m_treeController(nullptr),
      m_table(new QYTableView),
      m_search(new QLineEdit),
      m_rightPane(new QStackedWidget),
      m_content(new QStackedWidget),
      m_placeholder(new PlaceholderPane),
      m_listArea(new QStackedWidget),
      m_emptyLibrary(new PlaceholderPane),
      m_detail(new QLabel),
      m_dashboard(new QYDashboardViewController),
      m_state(std::make_shared<QYState>())
{
    setWindowTitle(lc(QStringLiteral("Library")));
    buildToolbar();
    connect(m_search, &QLineEdit::textChanged, this, &LibraryWindow::searchEdited);
    m_findAction = new QAction(lc(QStringLiteral("menu.find")), this);
    m_findAction->setShortcut(QKeySequence::Find);
    connect(m_findAction, &QAction::triggered, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    addAction(m_findAction);
    m_clipboardSearchAction = new QAction(lc(QStringLiteral("menu.findClipboard")), this);
    m_clipboardSearchAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    connect(m_clipboardSearchAction, &QAction::triggered, this, [this] { showSearchUsingClipboard(); });
    addAction(m_clipboardSearchAction);

    m_tree->setModel(m_treeModel);
    m_treeController = new QYTreeController(m_tree, m_treeModel, this);
    m_tree->setItemDelegate(new SourceRowDelegate(m_tree));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A context menu never changes the selection: it acts on the row it was opened on.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QYTreeObjectPtr node = m_treeModel->nodeAt(m_tree->indexAt(pos));
        QMenu* menu = makeTreeMenu(node ? node->uid() : QString(), this);
        if (!menu->isEmpty())
            menu->exec(m_tree->viewport()->mapToGlobal(pos));
        menu->deleteLater();
    });
    connect(m_treeController, &QYTreeController::nodeSelected, this, [this](const QString& uid) { showNode(uid); });
    connect(m_controller, &MainViewController::treeApplied, this, [this] { m_treeController->contentChanged(); });
    // Other parts of the program ask for a node (the import for the recent imports) or a document.
    QPointer<LibraryWindow> self(this);
    const auto onMain = [self](std::function<void(LibraryWindow&)> work) {
        zqRunOnMainAsync([self, work = std::move(work)] {
            if (self)
                work(*self);
        });
    };
    m_observers << NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldSelectTreeNode, nullptr, [onMain](const Notification& notification) {
            const QString uid = notification.value.toString();
            if (!uid.isEmpty())
                onMain([uid](LibraryWindow& window) {
                    if (uid != window.m_treeController->selectedUID())
                        window.selectNode(uid);
                });
        });
    m_observers << NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateProgressUI, nullptr, [onMain](const Notification& notification) {
            const QVariantMap report = notification.value.toMap();
            const double max = report.value(QStringLiteral("max")).toDouble();
            const double value = report.value(QStringLiteral("value")).toDouble();
            onMain([max, value](LibraryWindow& window) { window.showProgress(max, value); });
        });
    // A filter button's choice: the list takes the bar's predicate. While the menus are rebuilt,
    // each reset to "All", the list keeps the new node's query, which starts without one.
    m_observers << NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_didChangeSearchString, nullptr, [this](const Notification& notification) {
            if (!std::any_of(m_filterButtons.cbegin(), m_filterButtons.cend(),
                             [&](const QYFilterButton* b) { return b == notification.object; })
                || m_rebuildingFilters)
                return;
            m_documents->setFilter(chosenFilter());
        });
    m_observers << NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldSelectDocumentByUID, nullptr, [onMain](const Notification& notification) {
            const QString uid = notification.value.toString();
            if (!uid.isEmpty())
                onMain([uid](LibraryWindow& window) { window.selectDocument(uid); });
        });

    m_table->setModel(m_documents);
    SearchFieldArrows::install(m_search, m_table);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSectionResizeMode(DocumentListModel::TitleColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    // The selection goes with the rows when the list is fetched again; a fetch of the same node
    // (after a save, a search or a change from another computer) gives it back by uid.
    connect(m_documents, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_keptNode = m_rowsNode;
        m_keptSelection = selectedUids();
    });
    connect(m_documents, &DocumentListModel::rowsReady, this, [this] {
        const bool sameNode = m_keptNode == m_shownUid;
        m_rowsNode = m_shownUid;
        if (!m_pendingDocument.isEmpty()) {
            selectPendingDocument();
        } else {
            const bool kept = sameNode && reselect(m_keptSelection);
            if (!kept
                && shouldSelectFirst(m_shownUid == u"filter/inbox" || m_shownUid == u"filter/recent",
                                     m_table->selectionModel()->selectedRows().size(), m_documents->rowCount()))
                m_table->selectRow(0);
        }
        updateRightPane();
        MuraLogger::info(
            QStringLiteral("#win list %1%2 shows %3 documents")
                .arg(m_shownUid, m_documents->query().search.isEmpty() ? QString() : QStringLiteral(" with search"))
                .arg(m_documents->rowCount()));
        m_countLabel->setText(lc(QStringLiteral("l.documentCount"))
                                  .replace(QStringLiteral("%@"), QString::number(m_documents->rowCount())));
        emit rowsShown(m_documents->rowCount());
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateRightPane(); });
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu acts on the selection when it was opened on a selected row, else on the row
        // alone (or nothing, beside the rows); the selection stays as it is.
        const int row = m_table->rowAt(pos.y());
        const QStringList selected = selectedUids();
        const QString clicked = row >= 0 ? m_documents->uidAt(row) : QString();
        m_menuUids = clicked.isEmpty() ? QStringList() : selected.contains(clicked) ? selected : QStringList{clicked};
        forceEndEditing(this);
        QMenu* menu = makeListMenu(this);
        menu->exec(m_table->viewport()->mapToGlobal(pos));
        menu->deleteLater();
        m_menuUids.reset();
    });

    // A row whose buttons give up room when the list column is narrow, each shortening its title,
    // so that every button stays in reach and none holds the window wider than the screen.
    auto* filterBar = new QWidget;
    filterBar->setObjectName(QStringLiteral("filterBar"));
    // The list beside it says how narrow the column may be: the bar's least width (five cut
    // titles) would hold a window wider than a small screen.
    filterBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* filterRow = new QHBoxLayout(filterBar);
    // The flat buttons' own margins keep their titles apart.
    filterRow->setContentsMargins(2, 2, 2, 2);
    filterRow->setSpacing(0);
    for (const FilterMenus::Button button :
         {FilterMenus::Period, FilterMenus::Category, FilterMenus::Contact, FilterMenus::Tag, FilterMenus::Features}) {
        auto* b = new QYFilterButton;
        b->setFlat(true);
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        filterRow->addWidget(b);
        m_filterButtons.insert(button, b);
    }
    filterRow->addStretch(1);

    auto* middle = new QWidget;
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(0);
    middleColumn->addWidget(filterBar);
    middleColumn->addWidget(m_table);

    static_cast<QLabel*>(m_detail)->setAlignment(Qt::AlignCenter);
    m_rightPane->addWidget(m_placeholder);
    m_rightPane->addWidget(m_detail);
    m_rightPane->addWidget(m_dashboard);
    // The pane needs the room of the page it shows, not of the widest one it holds (the
    // dashboard), so that the list keeps its width in a narrow window.
    const auto fitToShownPage = [this] {
        for (int i = 0; i < m_rightPane->count(); ++i) {
            QWidget* page = m_rightPane->widget(i);
            QSizePolicy policy = page->sizePolicy();
            policy.setHorizontalPolicy(page == m_rightPane->currentWidget() ? QSizePolicy::Preferred
                                                                            : QSizePolicy::Ignored);
            page->setSizePolicy(policy);
        }
        m_rightPane->updateGeometry();
    };
    connect(m_rightPane, &QStackedWidget::currentChanged, this, fitToShownPage);
    fitToShownPage();
    // The dashboard's documents go to the same export as the list's.
    connect(m_dashboard, &QYDashboardViewController::exportRequested, this, [this](const QStringList& uids) {
        if (m_exportCommands.exportDocuments)
            m_exportCommands.exportDocuments(uids);
    });
    connect(m_dashboard, &QYDashboardViewController::reportRequested, this, [this](const QStringList& uids) {
        if (m_output.report && !uids.isEmpty())
            m_output.report(uids);
    });

    // Below the source list: the switch of archived contacts, categories and tags.
    auto* sourceColumn = new QWidget;
    auto* sourceLayout = new QVBoxLayout(sourceColumn);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->setSpacing(2);
    // The source list scrolls itself; its scroll view lets a popover beside a row come back (or
    // close) once the user's scrolling has settled.
    m_sourceScroll = new QYScrollView;
    m_sourceScroll->setFrameShape(QFrame::NoFrame);
    m_sourceScroll->setFocusPolicy(Qt::NoFocus); // the list takes the focus, not its frame
    m_sourceScroll->setScrollingContent(m_tree);
    sourceLayout->addWidget(m_sourceScroll);
    m_archivedButton = new QToolButton;
    m_archivedButton->setCheckable(true);
    m_archivedButton->setAutoRaise(true);
    m_archivedButton->setText(lc(QStringLiteral("tree.hideArchived")));
    m_archivedButton->setToolTip(lc(QStringLiteral("tree.hideArchived.tip")));
    // In the same place while an import runs: its progress and a way to stop it.
    auto* progressRow = new QHBoxLayout;
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(12);
    m_progress->hide();
    m_stopImport = new QToolButton;
    m_stopImport->setAutoRaise(true);
    m_stopImport->setText(lc(QStringLiteral("import.stop")));
    m_stopImport->hide();
    connect(m_stopImport, &QToolButton::clicked, this, [this] { stopImport(); });
    progressRow->addWidget(m_archivedButton);
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_stopImport);
    progressRow->addStretch();
    sourceLayout->addLayout(progressRow);
    connect(m_archivedButton, &QToolButton::clicked, this, [this] {
        TreeCommands commands(m_context.get());
        commands.toggleArchiveVisibility();
        m_archivedButton->setChecked(commands.showArchived());
    });
    connect(m_controller, &MainViewController::treeApplied, this,
            [this] { m_archivedButton->setChecked(TreeCommands(m_context.get()).showArchived()); });

    m_documentsArea = new QYSplitView;
    m_documentsArea->addWidget(middle);
    auto* rightPaneHost = new QYView;
    fillWithView(rightPaneHost, m_rightPane);
    m_documentsArea->addWidget(rightPaneHost);
    m_documentsArea->setStretchFactor(0, 1);
    m_documentsArea->setStretchFactor(1, 2);
    // The right pane holds the page beside the document's values: it gets the larger share.
    // Sizes to start from, kept on the first resize: in a window narrower than these the list
    // keeps its width (down to its least) and the right pane gives up the room.
    m_documentsArea->setInitialPaneSizes({340, 840});
    // The list keeps its width as the window grows; neither side gets narrower than it can show.
    m_documentsArea->setStoredLimits(SplitLimits{300, 400, 0, 0});
    m_listArea->addWidget(m_documentsArea);
    m_listArea->addWidget(m_emptyLibrary);
    m_destinationView = new QYView;
    m_listArea->addWidget(m_destinationView);
    auto* splitter = new QYSplitView;
    splitter->addWidget(sourceColumn);
    splitter->addWidget(m_listArea);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setInitialPaneSizes({220, 1180});
    // The source list keeps its width as the window grows, between 150 and 400 pixels.
    splitter->setStoredLimits(SplitLimits{150, 400, 400, 0});

    // The loading note covers the window until the library's first read is done.
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch();
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(240);
    spinner->setTextVisible(false);
    auto* loadingText = new QYLabel(lc(QStringLiteral("l.loading")));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    m_content->addWidget(loading);
    m_content->addWidget(splitter);
    auto* contentHost = new QYView;
    fillWithView(contentHost, m_content);
    setCentralWidget(contentHost);
    QSize size(1400, 860);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // A screen narrower than that (one at twice the scale) gives the window its whole width,
        // which the list and the detail's page need.
        const QSize available = screen->availableGeometry().size();
        size = size.boundedTo(QSize(available.width(), available.height() * 9 / 10));
    }
    resize(size);
    // The number of listed documents stays in the status bar: a passing message (a menu item's tip)
    // does not take its place.
    // A note, not a control: clicks on it go to the status bar.
    m_countLabel = new QYLabel;
    m_countLabel->setObjectName(QStringLiteral("documentCount"));
    statusBar()->addPermanentWidget(m_countLabel);
    rebuildFilters(QYTreeObject::Kind::Plain);
    DocumentViewMode::install(this);
    new LibraryDragAndDrop(this);
    new EditCommands(this, m_context, new ClipboardCommands(this));
    new SettingsPopoverHost(this);
}

LibraryWindow::LibraryWindow(const std::shared_ptr<QYTabrinoLibrary>& library, QHash<int, QStringList> periodNames,
                             QWidget* parent)
    : LibraryWindow(library ? library->moc() : nullptr, std::move(periodNames), parent)
{
    m_library = library;
}

void LibraryWindow::buildToolbar()
{
    // The import menu and the share button on the left, the search field on the right. The bar
    // holds the commands of the window: it is always shown, so it offers no item to hide it.
    m_toolbar = addToolBar(lc(QStringLiteral("Toolbar")));
    m_toolbar->setObjectName(QStringLiteral("libraryToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->toggleViewAction()->setVisible(false);
    m_toolbar->toggleViewAction()->setEnabled(false);

    m_importMenu = new QYMenu(this);
    m_importMenu->setObjectName(QStringLiteral("importMenu"));
    // While the import menu is open the window takes pictures and scans from nearby devices.
    m_importButton = new QYMenuContinuityButton;
    m_importButton->setObjectName(QStringLiteral("importButton"));
    m_importButton->setText(lc(QStringLiteral("Import")));
    // Icons come through the kit's look-up, which sets the theme up first: a button that took a
    // null icon keeps the size of its text alone once the theme comes.
    QIcon importIcon = namedImage(QStringLiteral("document-import"));
    if (importIcon.isNull())
        importIcon = namedImage(QStringLiteral("document-open"));
    m_importButton->setIcon(importIcon);
    m_importButton->setToolTip(lc(QStringLiteral("import.menu.tip")));
    m_importButton->setFlat(true);
    m_importButton->setFocusPolicy(Qt::TabFocus);
    m_importButton->setMenu(m_importMenu);
    m_importButton->setEnabled(false); // until the program gives the menu its commands
    m_toolbar->addWidget(m_importButton);

    m_shareButton = new QToolButton;
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    m_shareButton->setText(lc(QStringLiteral("Share")));
    m_shareButton->setIcon(namedImage(QStringLiteral("document-send")));
    m_shareButton->setToolTip(lc(QStringLiteral("share.button.tip")));
    m_shareButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // It acts on the press, as a menu button does, so that what it shows opens under the pointer.
    connect(m_shareButton, &QToolButton::pressed, this, [this] {
        if (m_share)
            m_share(m_shareButton);
    });
    m_shareAction = m_toolbar->addWidget(m_shareButton);
    m_shareAction->setVisible(false);

    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbarSpacer = m_toolbar->addWidget(spacer);
    m_search->setPlaceholderText(lc(QStringLiteral("Search")));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(320);
    m_toolbar->addWidget(m_search);
}

void LibraryWindow::addToolbarAction(QAction* action)
{
    m_toolbar->insertAction(m_toolbarSpacer, action);
}

void LibraryWindow::setImportCommands(ImportCommands commands)
{
    m_importMenu->clear();
    const auto add = [this](const char* key, const char* icon, std::function<void()> command) {
        if (!command)
            return;
        QAction* action = m_importMenu->addAction(namedImage(QString::fromLatin1(icon)), lc(QString::fromLatin1(key)));
        connect(action, &QAction::triggered, this, std::move(command));
    };
    add("import.menu.files", "document-open", std::move(commands.files));
    add("import.menu.folder", "folder-open", std::move(commands.folder));
    add("import.menu.webAddress", "applications-internet", std::move(commands.webAddress));
    if (commands.help) {
        if (!m_importMenu->isEmpty())
            m_importMenu->addSeparator();
        add("import.menu.help", "help-contents", std::move(commands.help));
    }
    m_importButton->setEnabled(!m_importMenu->isEmpty());
}

void LibraryWindow::setShareCommand(ShareCommand share)
{
    m_share = std::move(share);
    m_shareAction->setVisible(bool(m_share));
}

void LibraryWindow::setState(std::shared_ptr<QYState> state)
{
    if (!state || state == m_state)
        return;
    // The node shown so far stays the shown one.
    if (!state->currentTreeObject())
        state->setCurrentTreeObject(m_state->currentTreeObject());
    m_state = std::move(state);
}

LibraryWindow::~LibraryWindow()
{
    for (int token : std::as_const(m_observers))
        NotificationCenter::defaultCenter().removeObserver(token);
    m_controller->stop();
}

void LibraryWindow::finishLoading()
{
    MuraLogger::info(QStringLiteral("#win finish loading %1").arg(m_loaded ? 1 : 0));
    if (m_loaded)
        return;
    m_loaded = true;
    // The rows' icons read the shared settings record: it is loaded before the list's and the
    // badges' reads keep the store busy, so the first rows paint without waiting for them.
    if (const auto library = QYTabrinoLibrary::currentLibraryQuietly())
        library->settingsShare();
    m_content->setCurrentIndex(1);
    m_controller->start();
    emit loadingFinished();
}

void LibraryWindow::setDetailPane(QWidget* pane, DetailShower show)
{
    if (!pane)
        return;
    m_rightPane->removeWidget(m_detail);
    delete m_detail;
    m_detail = pane;
    m_showDetail = std::move(show);
    m_rightPane->insertWidget(1, m_detail);
    updateRightPane();
}

QMenu* LibraryWindow::makeTreeMenu(const QString& uid, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    TreeCommands commands(m_context.get());
    // Only contact, category and tag rows stand for a record; the smart rows' uids are no records.
    const QYTreeObjectPtr node = nodeForUID(m_treeModel->roots(), uid);
    const bool hasEntity = node && !node->entityUid().isEmpty() && commands.hasRecord(node->entityUid());
    for (const TreeCommands::MenuItem& item :
         TreeCommands::menuFor(uid, hasEntity, hasEntity && commands.isArchived(node->entityUid()))) {
        QAction* action = menu->addAction(lc(item.titleKey));
        action->setEnabled(commands.isEnabled(item.action));
        if (item.action == TreeCommands::Action::ResetRecentList
            || item.action == TreeCommands::Action::ResetRecentList24h) {
            action->setCheckable(true);
            action->setChecked(commands.isChecked(item.action));
        }
        connect(action, &QAction::triggered, this, [this, a = item.action, uid] { runTreeCommand(a, uid); });
    }
    return menu;
}

void LibraryWindow::runTreeCommand(TreeCommands::Action action, const QString& uid)
{
    using Action = TreeCommands::Action;
    TreeCommands commands(m_context.get());
    switch (action) {
    case Action::EmptyTrash: emptyTrash(); return;
    case Action::AddContact:
    case Action::AddCategory:
    case Action::AddTag: {
        if (!commands.isEnabled(action))
            return;
        MuraLogger::debug(QStringLiteral("#tree add contact"));
        const QString made = commands.addRecord(action);
        // The new row is selected and its title edited as soon as the tree has it.
        if (!made.isEmpty()) {
            m_treeController->setNextActivateEditing(true);
            m_treeController->setNextUIDToBeSelected(made);
        }
        return;
    }
    case Action::ResetRecentList:
    case Action::ResetRecentList24h:
        if (action == Action::ResetRecentList)
            commands.resetRecentList(QDateTime::currentDateTimeUtc());
        else
            commands.resetRecentList24h();
        NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldOpenTreeItem, QStringLiteral("filter/recent"));
        NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateView);
        return;
    case Action::ToggleArchive: commands.toggleArchive(uid); return;
    case Action::Rename: {
        const QModelIndex index = m_treeModel->indexOfUid(uid);
        if (index.isValid() && (m_treeModel->flags(index) & Qt::ItemIsEditable))
            m_tree->edit(index);
        return;
    }
    case Action::Delete:
        if (!commands.hasRecord(uid))
            return;
        if (confirm(lc(QStringLiteral("Are you sure you want to delete \"%@\"?"))
                        .replace(QStringLiteral("%@"), ShownText::shortened(commands.recordTitle(uid))),
                    QString()))
            commands.deleteRecord(uid);
        return;
    }
}

bool LibraryWindow::confirm(const QString& message, const QString& informative) const
{
    if (m_confirm)
        return m_confirm(message, informative);
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::NoButton,
                    const_cast<LibraryWindow*>(this));
    box.setInformativeText(informative);
    QPushButton* yes = box.addButton(lc(QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    box.addButton(lc(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == yes;
}

void LibraryWindow::emptyTrash()
{
    if (!m_context)
        return;
    QStringList uids;
    for (ManagedObject* record : m_context->zqFetch(QStringLiteral("DocumentSchema"), QYTreeFactory::archivedFilter()))
        uids.append(record->value(attr::uid).toString());
    if (uids.isEmpty())
        return;
    if (confirm(lc(QStringLiteral("trash.alertTitle")), lc(QStringLiteral("trash.alertMessage"))))
        DocumentCommands(m_context.get()).deletePermanently(uids);
}

void LibraryWindow::showSearchUsingClipboard()
{
    // All documents first, so that showing them does not clear the search set here.
    selectNode(QStringLiteral("all"));
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectTreeNode, QStringLiteral("all"));
    const QString text = QGuiApplication::clipboard()->text();
    m_search->setText(text);
    if (!text.isEmpty())
        m_search->setFocus(Qt::ShortcutFocusReason);
}

void LibraryWindow::searchEdited(const QString& text)
{
    m_documents->setSearch(text);
    emit searchChanged(text);
}

bool LibraryWindow::selectNode(const QString& uid)
{
    return m_treeController->selectNodeByUID(uid);
}

void LibraryWindow::selectDocument(const QString& uid)
{
    m_pendingDocument = uid;
    m_pendingRetried = false;
    if (!m_documents->isLoading())
        selectPendingDocument();
}

void LibraryWindow::selectPendingDocument()
{
    const int row = m_documents->rowOfUid(m_pendingDocument);
    if (row >= 0) {
        m_pendingDocument.clear();
        m_table->selectRow(row);
        m_table->scrollTo(m_documents->index(row, 0));
        return;
    }
    // Rows fetched before its save arrived do not hold it yet: the rows that take the save in
    // come next.
    if (m_documents->isLoading())
        return;
    // A document the shown node hides is looked for once more among all documents.
    if (m_pendingRetried || m_shownUid == u"all") {
        m_pendingDocument.clear();
        return;
    }
    m_pendingRetried = true;
    if (!m_search->text().isEmpty())
        m_search->clear();
    if (!selectNode(QStringLiteral("all")))
        m_pendingDocument.clear();
}

QString LibraryWindow::selectedNodeUid() const
{
    return m_shownUid;
}

void LibraryWindow::showNode(const QString& uid)
{
    const QYTreeObjectPtr node = nodeForUID(m_treeModel->roots(), uid);
    if (!node)
        return;
    const QYTreeObjectPtr shown = m_state->currentTreeObject();
    const bool same = uid == m_shownUid && shown && shown->isEqual(*node);
    m_state->setCurrentTreeObject(node);
    if (same)
        return;
    // Another node (not the first of a new window, nor the same one given back by a rebuilt tree)
    // starts with an empty search, unless Option, Control or Shift is held to keep it, and shows
    // its list in place of the library settings.
    const bool otherNode = !m_shownUid.isEmpty() && uid != m_shownUid;
    const bool keepSearch =
        QGuiApplication::queryKeyboardModifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    if (otherNode && !keepSearch && !m_search->text().isEmpty()) {
        const QSignalBlocker quiet(m_search); // the new node's fetch below takes the empty search
        m_search->clear();
        emit searchChanged(QString());
    }
    m_shownUid = uid;
    // The list's fetch goes first; the filter menus read their records here on the main thread
    // meanwhile. A new node starts without a chosen filter.
    m_activeButtons = FilterMenus::activeButtons(node->kind());
    DocumentListQuery query;
    query.node = node->predicate();
    query.sorting = node->sorting();
    query.search = m_search->text();
    m_table->clearSelection();
    m_documents->setQuery(query);
    rebuildFilters(node->kind());
    if (otherNode)
        closeLibrarySettings();
    updateListArea();
}

void LibraryWindow::rebuildFilters(QYTreeObject::Kind kind)
{
    m_activeButtons = FilterMenus::activeButtons(kind);
    const QScopedValueRollback rebuilding(m_rebuildingFilters, true);
    QList<QYTreeFactory::Record> categories, contacts, tags;
    // The month, quarter and year items compare the payment date where the library says it counts.
    const SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context.get()) : nullptr;
    const bool byPayment = settings && settings->flagValue(attr::sPaymentDateSignificant).value_or(false);
    if (m_context) {
        const std::pair<QString, QList<QYTreeFactory::Record>*> lists[] = {
            {QStringLiteral("CategorySchema"), &categories},
            {QStringLiteral("ContactSchema"), &contacts},
            {QStringLiteral("TagSchema"), &tags}};
        for (const auto& [entity, list] : lists) {
            std::unique_ptr<ArrayController>& pickList = m_pickLists[entity];
            if (!pickList)
                pickList = ArrayController::pickList(m_context, entity);
            else
                pickList->forceLoad();
            for (ManagedObject* record : pickList->arrangedObjects())
                list->append({record->value(attr::uid).toString(), record->value(attr::title).toString(), {}, false});
        }
    }
    const QHash<FilterMenus::Button, QList<FilterItem>> menus = {
        {FilterMenus::Period, FilterMenus::periodMenu(QDateTime::currentDateTimeUtc(), byPayment, m_periodNames)},
        {FilterMenus::Category, FilterMenus::recordMenu(FilterMenus::Category, categories)},
        {FilterMenus::Contact, FilterMenus::recordMenu(FilterMenus::Contact, contacts)},
        {FilterMenus::Tag, FilterMenus::recordMenu(FilterMenus::Tag, tags)},
        {FilterMenus::Features, FilterMenus::featuresMenu()}};
    for (auto it = m_filterButtons.cbegin(); it != m_filterButtons.cend(); ++it) {
        const FilterMenus::Button button = it.key();
        QYFilterButton* b = it.value();
        b->setVisible(m_activeButtons.contains(button));
        b->clearMenu();
        for (const FilterItem& item : menus.value(button)) {
            if (item.separator)
                b->addItemWithSeparator();
            else
                b->addItemWithTitle(item.title, item.predicate);
        }
        b->doSetValue(b->menu()->actions().value(0));
    }
}

void LibraryWindow::chooseFilter(FilterMenus::Button button, int itemIndex)
{
    if (QAction* item = m_filterButtons.value(button)->menu()->actions().value(itemIndex))
        item->trigger();
}

PredicatePtr LibraryWindow::chosenFilter() const
{
    QHash<FilterMenus::Button, PredicatePtr> chosen;
    for (auto it = m_filterButtons.cbegin(); it != m_filterButtons.cend(); ++it)
        chosen.insert(it.key(), it.value()->representedObject());
    return FilterMenus::predicate(m_activeButtons, chosen);
}

void LibraryWindow::setSearchString(const QString& text)
{
    m_search->setText(text);
}

QString LibraryWindow::searchString() const
{
    return m_search->text();
}

void LibraryWindow::setDocumentCount(qint64 count)
{
    m_documentCount = count;
    updateListArea();
}

bool LibraryWindow::showsEmptyLibrary() const
{
    return m_listArea->currentWidget() == m_emptyLibrary;
}

bool LibraryWindow::isLibrarySettingsActive() const
{
    return m_destinationViewController && m_destinationViewController->inherits("LibrarySettingsViewController");
}

QWidget* LibraryWindow::librarySettingsPage() const
{
    return isLibrarySettingsActive() ? m_destinationViewController->view() : nullptr;
}

void LibraryWindow::doShowLibrarySettings()
{
    if (m_destinationViewController) {
        closeLibrarySettings();
        updateListArea();
        return;
    }
    if (!m_makeSettingsPage)
        return;
    ViewController* controller = m_makeSettingsPage();
    if (!controller)
        return;
    controller->setParent(this);
    m_destinationViewController = controller;
    m_destinationView->setViewController(controller);
    m_listArea->setCurrentWidget(m_destinationView);
    MuraLogger::info(QStringLiteral("#win the library settings are shown"));
}

void LibraryWindow::closeLibrarySettings()
{
    if (!m_destinationViewController)
        return;
    ViewController* controller = m_destinationViewController;
    m_destinationViewController = nullptr;
    m_destinationView->setViewController(nullptr);
    if (QWidget* page = controller->view())
        page->hide();
    controller->deleteLater();
}

void LibraryWindow::updateListArea()
{
    if (m_destinationViewController)
        return;
    // A library without any document shows how to import in place of the list and its pane; the
    // trash and the recent imports keep their (empty) list.
    const bool special =
        shownNode() && (shownNode()->kind() == QYTreeObject::Kind::Trash || m_shownUid == u"filter/recent");
    const bool empty = m_documentCount == 0 && !special;
    m_listArea->setCurrentWidget(empty ? static_cast<QWidget*>(m_emptyLibrary) : m_documentsArea);
}

void LibraryWindow::updateRightPane()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    switch (rightPaneFor(selected.size(), m_documents->rowCount())) {
    case RightPane::Detail: {
        const int row = selected.first().row();
        // The pane is placed first, then it gets its document.
        m_rightPane->setCurrentWidget(m_detail);
        if (m_showDetail)
            m_showDetail(m_documents->uidAt(row));
        else if (auto* label = qobject_cast<QLabel*>(m_detail))
            label->setText(m_documents->rowAt(row) ? m_documents->rowAt(row)->title() : QString());
        return;
    }
    case RightPane::Dashboard: {
        QStringList uids;
        if (selected.isEmpty())
            for (int row = 0; row < m_documents->rowCount(); ++row)
                uids.append(m_documents->uidAt(row));
        else
            for (const QModelIndex& index : selected)
                uids.append(m_documents->uidAt(index.row()));
        m_dashboard->setRepresentedObject(m_library, shownNode() ? shownNode()->title() : QString(), uids);
        m_rightPane->setCurrentWidget(m_dashboard);
    } break;
    case RightPane::Placeholder: m_rightPane->setCurrentWidget(m_placeholder); break;
    }
    // The detail lets its document go when it leaves the pane.
    if (m_showDetail)
        m_showDetail(QString());
}

bool LibraryWindow::reselect(const QStringList& uids)
{
    if (uids.isEmpty())
        return false;
    const QSet<QString> wanted(uids.cbegin(), uids.cend());
    const int columns = m_documents->columnCount();
    QItemSelection selection;
    int first = -1;
    int runStart = -1; // consecutive rows make one range
    const int count = m_documents->rowCount();
    for (int row = 0; row <= count; ++row) {
        const bool chosen = row < count && wanted.contains(m_documents->uidAt(row));
        if (chosen && runStart < 0)
            runStart = row;
        if (!chosen && runStart >= 0) {
            selection.select(m_documents->index(runStart, 0), m_documents->index(row - 1, columns - 1));
            runStart = -1;
        }
        if (chosen && first < 0)
            first = row;
    }
    if (first < 0)
        return false;
    m_table->selectionModel()->setCurrentIndex(m_documents->index(first, 0), QItemSelectionModel::NoUpdate);
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

QStringList LibraryWindow::selectedUids() const
{
    QStringList uids;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        uids.append(m_documents->uidAt(index.row()));
    return uids;
}

QStringList LibraryWindow::chosenUids() const
{
    return m_menuUids ? *m_menuUids : selectedUids();
}

int LibraryWindow::trashSelected()
{
    forceEndEditing(this);
    const QStringList uids = chosenUids();
    // A document still being imported is left alone by its import first.
    if (const auto import = m_import.lock())
        for (const QString& uid : uids)
            import->stopAnalyzeOperationForPosition(uid);
    return DocumentCommands(m_context.get()).trash(uids);
}

int LibraryWindow::restoreSelected()
{
    return DocumentCommands(m_context.get()).restore(chosenUids());
}

int LibraryWindow::confirmSelected(bool paid, bool fromContextMenu)
{
    const QStringList uids = chosenUids();
    forceEndEditing(this);
    const int confirmed = DocumentCommands(m_context.get()).confirm(uids, paid);
    if (confirmed <= 0 || fromContextMenu)
        return confirmed;
    // On to the next document to review, as the list stood.
    QVector<bool> rows(m_documents->rowCount());
    int last = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QString uid = m_documents->uidAt(i);
        rows[i] = uids.contains(uid) || m_documents->rowAt(i)->value(attr::confirmed).toBool();
        if (uids.contains(uid))
            last = i;
    }
    const int next = DocumentCommands::nextToReview(rows, last);
    if (next >= 0) {
        m_pendingDocument = m_documents->uidAt(next);
        m_pendingRetried = true; // the next document is one of this list
        m_table->clearSelection();
    }
    return confirmed;
}

int LibraryWindow::confirmFromMenu()
{
    const SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context.get()) : nullptr;
    const bool payments = settings && settings->flagValue(attr::sShowPayment).value_or(false);
    return confirmSelected(payments && zqIsOptionKeyDown(), false);
}

QMenu* LibraryWindow::makeListMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QStringList uids = chosenUids();
    DocumentCommands commands(m_context.get());
    const DocumentCommands::Validation v = commands.validate(uids);
    const auto add = [&](const char* key, bool enabled, std::function<void()> run) {
        QAction* action = menu->addAction(lc(QString::fromLatin1(key)));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    const auto change = [this, uids](auto command) {
        return [this, uids, command] {
            DocumentCommands commands(m_context.get());
            command(commands, uids);
        };
    };
    add("list.confirm", v.confirm, [this] { confirmSelected(false, true); });
    if (v.showConfirmAndPaid)
        add("list.confirmAndPaid", v.confirmAndPaid, [this] { confirmSelected(true, true); });
    add("list.unconfirm", v.unconfirm, change([](DocumentCommands& c, const QStringList& u) { c.unconfirm(u); }));
    menu->addSeparator();
    add("list.paid", v.paid, change([](DocumentCommands& c, const QStringList& u) { c.markPaid(u); }));
    add("list.paidToday", v.paid,
        change([](DocumentCommands& c, const QStringList& u) { c.markPaid(u, QDateTime::currentDateTime()); }));
    add("list.credit", true, change([](DocumentCommands& c, const QStringList& u) { c.setCredit(u, true); }));
    add("list.debit", true, change([](DocumentCommands& c, const QStringList& u) { c.setCredit(u, false); }));
    add("list.document", true, change([](DocumentCommands& c, const QStringList& u) { c.setDocument(u); }));
    add("list.flag", v.clone, change([](DocumentCommands& c, const QStringList& u) { c.toggleStar(u); }));
    menu->addSeparator();
    add("list.openFile", v.openFile, [this, uids] { openFiles(uids, false); });
    add("list.openOriginal", v.openOriginal, [this, uids] { openFiles(uids, true); });
    add("list.openSourceFiles", v.sourceFiles, [this, uids] { openSources(uids, false); });
    add("list.showSourceFiles", v.sourceFiles, [this, uids] { openSources(uids, true); });
    if (v.sourceAddress)
        add("list.openSourceURL", true, [this, uids] {
            for (DocumentSchema* doc : DocumentCommands(m_context.get()).records(uids)) {
                const SourceOpening::Target target = SourceOpening::forAddress(doc->value(attr::urlString).toString());
                if (target.kind == SourceOpening::Kind::Open)
                    QDesktopServices::openUrl(target.url);
                else
                    MuraLogger::warning(QStringLiteral("#win a source address that is no web address is not opened"));
            }
        });
    menu->addSeparator();
    add("list.duplicate", v.clone, [this, uids] {
        const QStringList made = DocumentCommands(m_context.get()).clone(uids);
        if (!made.isEmpty())
            selectDocument(made.last());
    });
    if (v.trash)
        add("list.trash", true, [this] { trashSelected(); });
    if (v.restore)
        add("list.restore", true, [this] { restoreSelected(); });
    if (v.deletePermanently)
        add("list.deletePermanently", true, [this] { deleteSelectedPermanently(); });
    menu->addSeparator();
    add("list.export", bool(m_exportCommands.exportDocuments), [this] { exportCurrent(); });
    add("list.printFormatted", bool(m_exportCommands.printFormatted) && m_documents->rowCount() > 0,
        [this] { printCurrentFormatted(); });
    if (m_output.report)
        add("list.report", v.clone, [this, uids] { m_output.report(uids); });
    if (m_output.print)
        add("list.print", v.openFile, [this, uids] { m_output.print(uids); });
    add("list.share", v.openFile, [this, uids] {
        if (QMenu* share = makeShareMenu(uids, this)) {
            share->setAttribute(Qt::WA_DeleteOnClose);
            share->popup(QCursor::pos());
        }
    });
    menu->addSeparator();
    add("list.newEntry", bool(m_context), [this] { newEntry(); });
    return menu;
}

QStringList LibraryWindow::currentUids() const
{
    // In the list's order, whatever order they were selected in.
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        for (int i = 0; i < m_documents->rowCount(); ++i)
            rows << i;
    QStringList uids;
    for (int row : rows)
        uids << m_documents->uidAt(row);
    return uids;
}

void LibraryWindow::exportCurrent()
{
    if (m_exportCommands.exportDocuments)
        m_exportCommands.exportDocuments(currentUids());
}

void LibraryWindow::printCurrentFormatted()
{
    const QStringList uids = currentUids();
    if (m_exportCommands.printFormatted && !uids.isEmpty())
        m_exportCommands.printFormatted(uids);
}

void LibraryWindow::doShare(QWidget* sender)
{
    QMenu* menu = makeShareMenu(currentUids(), this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* anchor = sender ? sender : m_table;
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

QMenu* LibraryWindow::makeShareMenu(const QStringList& uids, QWidget* parent)
{
    const auto library = m_library.lock();
    const QList<QUrl> files =
        library ? DocumentSharing::shareFiles(DocumentCommands(m_context.get()).records(uids), *library)
                : QList<QUrl>();
    if (files.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Information, lc(QStringLiteral("No documents to share")),
                                    lc(QStringLiteral("No documents to share")), QMessageBox::Ok, this);
        box->setInformativeText(lc(QStringLiteral("Please select documents to share.")));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
        return nullptr;
    }
    DocumentSharing::OwnCommands own;
    if (m_exportCommands.exportDocuments)
        own.exportDocuments = [this] { exportCurrent(); };
    if (m_output.report)
        own.report = [this] { m_output.report(currentUids()); };
    if (m_output.print)
        own.printDocuments = [this] { m_output.print(currentUids()); };
    if (m_exportCommands.printFormatted)
        own.printFormatted = [this] { printCurrentFormatted(); };
    return DocumentSharing::makeMenu(files, own, parent);
}

void LibraryWindow::showProgress(double max, double value)
{
    const MainViewController::Progress p = MainViewController::progressFor(max, value, m_importCancelled);
    // The import's last saves are shown as it ends, not at the end of their interval.
    if (p.barHidden && !m_progress->isHidden()) {
        m_documents->takeInWaitingSaves();
        m_controller->followWaitingSaves();
    }
    m_progress->setVisible(!p.barHidden);
    m_archivedButton->setVisible(p.barHidden);
    m_stopImport->setVisible(!p.stopHidden);
    // An indeterminate bar is a range of 0 to 0; a determinate one counts in thousandths.
    m_progress->setRange(0, p.indeterminate ? 0 : 1000);
    if (!p.indeterminate && p.maximum > 0)
        m_progress->setValue(int(1000 * p.value / p.maximum));
}

void LibraryWindow::stopImport()
{
    const auto import = m_import.lock();
    if (!import)
        return;
    m_importCancelled = true;
    m_stopImport->hide();
    m_progress->setRange(0, 0);
    QPointer<LibraryWindow> self(this);
    const bool stopping = import->stopAllWithCompletionBlock([self] {
        zqRunOnMainAsync([self] {
            if (!self)
                return;
            self->m_importCancelled = false;
            self->m_progress->hide();
            self->m_stopImport->hide();
            self->m_archivedButton->show();
        });
    });
    if (!stopping)
        m_importCancelled = false;
}

void LibraryWindow::fillJournalMenu(QMenu* menu)
{
    menu->clear();
    const SettingsSchema* settings = m_context ? SettingsSchema::zqSingleton(m_context.get()) : nullptr;
    const int current = settings ? settings->zqJournal() : 1;
    const std::pair<const char*, int> groupings[] = {{"journal.months", 1},
                                                     {"journal.quarters", 3},
                                                     {"journal.thirds", 4},
                                                     {"journal.halves", 6},
                                                     {"journal.weeks", 52}};
    for (const auto& [key, grouping] : groupings) {
        QAction* action = menu->addAction(lc(QString::fromLatin1(key)));
        action->setCheckable(true);
        action->setChecked(grouping == current);
        connect(action, &QAction::triggered, this,
                [this, grouping] { TreeCommands(m_context.get()).setJournalView(grouping); });
    }
}

void LibraryWindow::openFiles(const QStringList& uids, bool original)
{
    auto library = m_library.lock();
    if (!library)
        return;
    for (DocumentSchema* doc : DocumentCommands(m_context.get()).records(uids)) {
        if (original)
            library->zqAssetOriginalOpenInFinderWithDoc(*doc);
        else
            library->zqAssetOpenInFinderWithDoc(*doc);
    }
}

void LibraryWindow::openSources(const QStringList& uids, bool folders)
{
    QSet<QUrl> shown;
    for (DocumentSchema* doc : DocumentCommands(m_context.get()).records(uids)) {
        const SourceOpening::Target target = SourceOpening::forFile(doc->originalSourceFileURL());
        if (target.kind == SourceOpening::Kind::Refuse)
            continue;
        QUrl url = target.url;
        // A folder is shown once, whatever brought it up.
        if (folders || target.kind == SourceOpening::Kind::ShowFolder)
            url = QUrl::fromLocalFile(QFileInfo(doc->originalSourceFileURL().toLocalFile()).absolutePath());
        if (!shown.contains(url)) {
            shown.insert(url);
            QDesktopServices::openUrl(url);
        }
    }
}

void LibraryWindow::deleteSelectedPermanently()
{
    // Only documents in the trash are deleted for good; the question names how many.
    const QStringList uids = chosenUids();
    DocumentCommands commands(m_context.get());
    const int count = commands.validate(uids).archivedCount;
    if (count == 0)
        return;
    if (confirm(lc(QStringLiteral("trash.alertTitle")),
                lc(QStringLiteral("trash.alertMessage.count")).replace(QStringLiteral("%@"), QString::number(count))))
        commands.deletePermanently(uids);
}

void LibraryWindow::newEntry()
{
    using Node = DocumentCommands::Node;
    Node node = Node::Other;
    const QYTreeObjectPtr shown = shownNode();
    if (shown && shown->kind() == QYTreeObject::Kind::Category)
        node = Node::Category;
    else if (shown && shown->kind() == QYTreeObject::Kind::Contact)
        node = Node::Contact;
    else if (shown && shown->kind() == QYTreeObject::Kind::Tag)
        node = Node::Tag;
    // In a tag's node the new document is tagged only while Alt or Shift is held.
    const bool tagged = QGuiApplication::queryKeyboardModifiers() & (Qt::AltModifier | Qt::ShiftModifier);
    const QString uid =
        DocumentCommands(m_context.get()).newEntry(node, shown ? shown->entityUid() : QString(), tagged);
    if (uid.isEmpty())
        return;
    // Selected once the list has fetched it: looked for before that, it would seem hidden by the
    // node that shows it, and the list would go over to all documents.
    m_pendingDocument = uid;
    m_pendingRetried = false;
    if (m_documents->rowOfUid(uid) >= 0 && !m_documents->isLoading())
        selectPendingDocument();
}
