#include "window/LibraryWindow.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "store/ManagedObjectContext.h"
#include "window/ClipboardCommands.h"
#include "window/DocumentCommands.h"
#include "window/DocumentListModel.h"
#include "window/DocumentViewMode.h"
#include "window/LibraryDragAndDrop.h"
#include "window/MainViewController.h"
#include "window/PaneChoice.h"
#include "window/PlaceholderPane.h"
#include "window/SettingsPopoverHost.h"
#include "window/SourceRowDelegate.h"
#include "window/SourceTreeModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

LibraryWindow::LibraryWindow(std::shared_ptr<ManagedObjectContext> context, QHash<int, QStringList> periodNames,
                             QWidget* parent)
    : QMainWindow(parent),
      m_context(std::move(context)),
      m_periodNames(std::move(periodNames)),
      m_treeModel(new SourceTreeModel(this)),
      m_documents(new DocumentListModel(m_context, this)),
      m_controller(new MainViewController(m_context, m_treeModel, m_periodNames, this)),
      m_tree(new QTreeView),
      m_table(new QTableView),
      m_search(new QLineEdit),
      m_rightPane(new QStackedWidget),
      m_placeholder(new PlaceholderPane),
      m_detail(new QLabel),
      m_dashboard(new QLabel)
{
    setWindowTitle(lc(QStringLiteral("Library")));
    QToolBar* toolbar = addToolBar(lc(QStringLiteral("Toolbar")));
    toolbar->setMovable(false);
    m_search->setPlaceholderText(lc(QStringLiteral("Search")));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(320);
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_documents->setSearch(text); });

    m_tree->setModel(m_treeModel);
    m_tree->setItemDelegate(new SourceRowDelegate(m_tree));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        const QYTreeObjectPtr node = m_treeModel->nodeAt(index);
        if (node && !node->isSourceGroup())
            showNode(node->uid());
    });
    connect(m_controller, &MainViewController::treeApplied, this, [this] {
        m_tree->expandAll();
        // The shown node survives a rebuild under its uid; the first tree shows "All".
        const QString uid = m_shownUid.isEmpty() ? QStringLiteral("all") : m_shownUid;
        if (!selectNode(uid))
            selectNode(QStringLiteral("all"));
    });

    m_table->setModel(m_documents);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSectionResizeMode(DocumentListModel::TitleColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    connect(m_documents, &DocumentListModel::rowsReady, this, [this] {
        if (shouldSelectFirst(m_shownUid == u"filter/inbox" || m_shownUid == u"filter/recent",
                              m_table->selectionModel()->selectedRows().size(), m_documents->rowCount()))
            m_table->selectRow(0);
        updateRightPane();
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateRightPane(); });

    auto* filterBar = new QWidget;
    auto* filterRow = new QHBoxLayout(filterBar);
    filterRow->setContentsMargins(6, 4, 6, 4);
    filterRow->setSpacing(6);
    for (const FilterMenus::Button button :
         {FilterMenus::Period, FilterMenus::Category, FilterMenus::Contact, FilterMenus::Tag, FilterMenus::Features}) {
        auto* b = new QPushButton;
        b->setFlat(true);
        b->setCheckable(true);
        filterRow->addWidget(b);
        m_filterButtons.insert(button, b);
        connect(b, &QPushButton::clicked, this, [this, b] {
            b->setChecked(!b->isChecked()); // the state follows the chosen item, not the click
            if (QMenu* menu = m_filterMenus.value(b))
                menu->popup(b->mapToGlobal(QPoint(0, b->height() + 6)));
        });
    }
    filterRow->addStretch();

    auto* middle = new QWidget;
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(0);
    middleColumn->addWidget(filterBar);
    middleColumn->addWidget(m_table);

    m_detail->setAlignment(Qt::AlignCenter);
    m_dashboard->setAlignment(Qt::AlignCenter);
    m_rightPane->addWidget(m_placeholder);
    m_rightPane->addWidget(m_detail);
    m_rightPane->addWidget(m_dashboard);

    auto* splitter = new QSplitter;
    splitter->addWidget(m_tree);
    splitter->addWidget(middle);
    splitter->addWidget(m_rightPane);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({220, 520, 300});
    setCentralWidget(splitter);
    resize(1100, 680);
    rebuildFilters(QYTreeObject::Kind::Plain);
    DocumentViewMode::install(this);
    new LibraryDragAndDrop(this);
    new ClipboardCommands(this);
    new SettingsPopoverHost(this);
}

LibraryWindow::~LibraryWindow()
{
    m_controller->stop();
}

void LibraryWindow::finishLoading()
{
    if (m_loaded)
        return;
    m_loaded = true;
    MuraLogger::info(QStringLiteral("#win finish loading %1").arg(1));
    m_controller->start();
}

bool LibraryWindow::selectNode(const QString& uid)
{
    const QModelIndex index = m_treeModel->indexOfUid(uid);
    if (!index.isValid() || !(m_treeModel->flags(index) & Qt::ItemIsSelectable))
        return false;
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // A rebuilt tree brings an equal node under the same uid: the list keeps its query, but it holds
    // the new node so that the old tree can go.
    if (uid == m_shownUid)
        m_shownNode = m_treeModel->nodeAt(index);
    return true;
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
    const bool same = uid == m_shownUid && m_shownNode && m_shownNode->isEqual(*node);
    m_shownNode = node;
    if (same)
        return;
    m_shownUid = uid;
    rebuildFilters(node->kind());
    DocumentListQuery query;
    query.node = node->predicate();
    query.sorting = node->sorting();
    query.search = m_search->text();
    query.filter = FilterMenus::predicate(m_activeButtons, m_chosen);
    m_table->clearSelection();
    m_documents->setQuery(query);
}

void LibraryWindow::rebuildFilters(QYTreeObject::Kind kind)
{
    m_activeButtons = FilterMenus::activeButtons(kind);
    m_chosen.clear();
    QList<QYTreeFactory::Record> categories, contacts, tags;
    if (m_context)
        for (const auto& [entity, list] :
             {std::pair{QStringLiteral("CategorySchema"), &categories},
              std::pair{QStringLiteral("ContactSchema"), &contacts}, std::pair{QStringLiteral("TagSchema"), &tags}}) {
            for (ManagedObject* record : m_context->zqFetch(entity, QYTreeFactory::liveFilter()))
                list->append({record->value(QStringLiteral("uid")).toString(),
                              record->value(QStringLiteral("title")).toString(),
                              {},
                              false});
            std::sort(list->begin(), list->end(),
                      [](const auto& a, const auto& b) { return a.title.compare(b.title, Qt::CaseInsensitive) < 0; });
        }
    m_filterItems = {
        {FilterMenus::Period, FilterMenus::periodMenu(QDateTime::currentDateTimeUtc(), false, m_periodNames)},
        {FilterMenus::Category, FilterMenus::recordMenu(FilterMenus::Category, categories)},
        {FilterMenus::Contact, FilterMenus::recordMenu(FilterMenus::Contact, contacts)},
        {FilterMenus::Tag, FilterMenus::recordMenu(FilterMenus::Tag, tags)},
        {FilterMenus::Features, FilterMenus::featuresMenu()}};
    for (auto it = m_filterButtons.cbegin(); it != m_filterButtons.cend(); ++it) {
        const FilterMenus::Button button = it.key();
        QPushButton* b = it.value();
        b->setVisible(m_activeButtons.contains(button));
        delete m_filterMenus.value(b);
        auto* menu = new QMenu(b);
        m_filterMenus.insert(b, menu);
        const QList<FilterItem>& items = m_filterItems.value(button);
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].separator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(i == 0 ? lc(QStringLiteral("All")) : items[i].title);
            connect(action, &QAction::triggered, this, [this, button, i] { chooseFilter(button, i); });
        }
        b->setText(FilterMenus::buttonTitle(items.value(0).title));
        b->setChecked(false);
    }
}

void LibraryWindow::chooseFilter(FilterMenus::Button button, int itemIndex)
{
    const FilterItem item = m_filterItems.value(button).value(itemIndex);
    if (item.separator)
        return;
    QPushButton* b = m_filterButtons.value(button);
    if (item.predicate)
        m_chosen.insert(button, item.predicate);
    else
        m_chosen.remove(button);
    b->setText(FilterMenus::buttonTitle(item.title));
    b->setChecked(bool(item.predicate));
    m_documents->setFilter(FilterMenus::predicate(m_activeButtons, m_chosen));
}

void LibraryWindow::setSearchString(const QString& text)
{
    m_search->setText(text);
}

void LibraryWindow::updateRightPane()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    switch (rightPaneFor(selected.size(), m_documents->rowCount())) {
    case RightPane::Detail:
        m_detail->setText(m_documents->rowAt(selected.first().row())
                              ? m_documents->rowAt(selected.first().row())->text("title")
                              : QString());
        m_rightPane->setCurrentWidget(m_detail);
        break;
    case RightPane::Dashboard:
        m_dashboard->setText(lc(QStringLiteral("%1 documents"))
                                 .arg(selected.isEmpty() ? m_documents->rowCount() : int(selected.size())));
        m_rightPane->setCurrentWidget(m_dashboard);
        break;
    case RightPane::Placeholder: m_rightPane->setCurrentWidget(m_placeholder); break;
    }
}

QStringList LibraryWindow::selectedUids() const
{
    QStringList uids;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        uids.append(m_documents->uidAt(index.row()));
    return uids;
}

int LibraryWindow::trashSelected()
{
    return DocumentCommands(m_context.get()).trash(selectedUids());
}

int LibraryWindow::restoreSelected()
{
    return DocumentCommands(m_context.get()).restore(selectedUids());
}
