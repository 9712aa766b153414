#include "window/DocumentListModel.h"

#include "foundation/Decimal.h"
#include "foundation/Executor.h"
#include "foundation/FreePages.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/QYAmountTransformer.h"
#include "model/AppWorkspace.h"
#include "model/AttributeKeys.h"
#include "model/ModelStore.h"
#include "store/ChangeSet.h"
#include "store/ManagedObjectContext.h"
#include "window/QYSearchPredicate.h"
#include "window/RowSearch.h"
#include "window/SavedDocuments.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <functional>
#include <mutex>

// What the model and its running queries share: the newest generation (older results are dropped
// and older queries stop early), the flags that stop the running search and fetch, and the fetch
// waiting to run next.
struct DocumentListModel::Shared
{
    std::atomic<quint64> generation{0};
    std::atomic<quint64> fetchGeneration{0};
    std::shared_ptr<std::atomic<bool>> cancelSearch = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> cancelFetch = std::make_shared<std::atomic<bool>>(false);
    std::mutex lock;
    std::function<void()> nextFetch;
    bool fetchRunning = false;
    // Saves of the context whose changes are on their way to the main thread.
    std::atomic<int> savesArriving{0};
};

namespace {

// A fetch of this many rows or more gives the pages of its values back.
constexpr qsizetype kManyRows = 5000;

// More documents than this in one round of saves are fetched with the whole node.
constexpr qsizetype kMostChangedFetched = 2000;

// The documents a save changed, or nothing when it may have changed any row: the titles the rows
// show of contacts, categories and tags are looked up when a row is made.
std::optional<QSet<QString>> changedDocuments(const ChangeSet& changes)
{
    QSet<QString> uids;
    for (const QList<ObjectChange>* list : {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed})
        for (const ObjectChange& change : *list) {
            if (change.entityName == u"DocumentSchema") {
                if (change.uid.isEmpty())
                    return std::nullopt;
                uids.insert(change.uid);
            } else if (list != &changes.inserted
                       && (change.entityName == u"ContactSchema" || change.entityName == u"CategorySchema"
                           || change.entityName == u"TagSchema")) {
                return std::nullopt;
            }
        }
    return uids;
}

std::shared_ptr<std::atomic<bool>> renewed(std::shared_ptr<std::atomic<bool>>& flag)
{
    flag->store(true);
    flag = std::make_shared<std::atomic<bool>>(false);
    return flag;
}

} // namespace

DocumentListModel::DocumentListModel(ManagedObjectContextPtr context, QObject* parent)
    : DocumentListModel(
        std::move(context),
        [](const DocumentListQuery& query, ManagedObjectContext& on, const std::atomic<bool>& cancelled, qint64 limit,
           const QSet<QString>* uids) { return query.fetchOrdered(on, cancelled, limit, uids); },
        parent)
{
}

DocumentListModel::DocumentListModel(ManagedObjectContextPtr context, Fetcher fetcher, QObject* parent)
    : QAbstractTableModel(parent),
      m_shared(std::make_shared<Shared>()),
      m_context(std::move(context)),
      m_fetcher(std::move(fetcher))
{
    // Changes arrive on any thread; the refresh runs on the main thread while the model lives.
    QPointer<DocumentListModel> self(this);
    const auto refreshLater = [self] {
        zqRunOnMainAsync([self] {
            if (self)
                self->refresh();
        });
    };
    if (m_context)
        m_saveObserver = m_context->addObserver(
            ContextEvent::DidSave, [self, shared = m_shared](ManagedObjectContext&, const ChangeSet& changes) {
                std::optional<QSet<QString>> uids = changedDocuments(changes);
                if (uids && uids->isEmpty())
                    return;
                // Counted from the save on, so that the rows are not taken as current before it is
                // in them.
                ++shared->savesArriving;
                zqRunOnMainAsync([self, shared, uids = std::move(uids)] {
                    --shared->savesArriving;
                    if (self)
                        self->noteChanges(uids.value_or(QSet<QString>()), !uids);
                });
            });
    m_viewObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateView, nullptr, [refreshLater](const Notification& notification) {
            if (!SavedDocuments::followedBySaves(notification))
                refreshLater();
        });
}

DocumentListModel::~DocumentListModel()
{
    m_shared->cancelSearch->store(true);
    m_shared->cancelFetch->store(true);
    if (m_context)
        m_context->removeObserver(m_saveObserver);
    NotificationCenter::defaultCenter().removeObserver(m_viewObserver);
}

void DocumentListModel::setQuery(DocumentListQuery query)
{
    m_query = std::move(query);
    m_hasQuery = true;
    m_newQuery = true;
    m_firstRowsShown = false;
    start();
}

void DocumentListModel::setSearch(const QString& search)
{
    m_query.search = search;
    startSearch();
}

void DocumentListModel::setFilter(const PredicatePtr& filter)
{
    m_query.filter = filter;
    m_newQuery = true;
    m_firstRowsShown = false;
    start();
}

void DocumentListModel::refresh()
{
    noteChanges({}, true);
}

bool DocumentListModel::isLoading() const
{
    return m_loading || m_refreshQueued || m_refreshAfterFetch || m_shared->savesArriving > 0;
}

void DocumentListModel::noteChanges(const QSet<QString>& uids, bool all)
{
    m_changed.unite(uids);
    m_changedAll = m_changedAll || all;
    // Several saves in a row run one query. Saved documents wait for a fetch in flight and are
    // fetched together after it; a refresh of all rows starts again at once.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    zqRunOnMainAsync(this, [this] {
        // Saves that follow each other closely (an import's) are shown together, at most once an
        // interval: every fetch ends in the list being laid out and drawn again.
        m_changesThrottle.request([this] {
            m_refreshQueued = false;
            // A fetch of the whole node started meanwhile took them in.
            if (m_changed.isEmpty() && !m_changedAll)
                return;
            if (m_fetching && !m_changedAll)
                m_refreshAfterFetch = true;
            else
                startChanges();
        });
    });
}

void DocumentListModel::startChanges()
{
    if (!m_context || !m_hasQuery)
        return;
    const bool merge = !m_changedAll && !m_newQuery && m_fetched && m_fetchedOrder
                       && m_fetchedOrder->size() == m_fetched->size() && m_query.canMerge()
                       && m_changed.size() <= kMostChangedFetched;
    if (!merge) {
        start();
        return;
    }
    const QSet<QString> changed = std::exchange(m_changed, {});
    if (changed.isEmpty())
        return;
    const auto [searchCancelled, cancelled, generation, fetch] = beginFetch();
    const DocumentListQuery query = m_query;
    const ManagedObjectContextPtr parent = m_context;
    const Rows baseRows = m_fetched;
    const Order baseOrder = m_fetchedOrder;
    const Fetcher fetcher = m_fetcher;
    QPointer<DocumentListModel> self(this);
    queueFetch(m_shared, [=] {
        if (*cancelled)
            return;
        const ManagedObjectContextPtr context = parent->zqPrivateMOC();
        std::optional<FetchedRows> fetchedRows;
        std::optional<StoreError> failure;
        const EntityDescription* entity = nullptr;
        context->performAndWait([&] {
            auto read = DocumentListModel::read(fetcher, query, *context, *cancelled, 0, &changed);
            if (read)
                fetchedRows = std::move(*read);
            else
                failure = read.error();
            entity = context->model().entity(QStringLiteral("DocumentSchema"));
        });
        if (failure) {
            zqRunOnMainAsync([self, fetch, error = *failure] {
                if (self)
                    self->fetchFailed(fetch, error);
            });
            return;
        }
        if (!fetchedRows || *cancelled)
            return;
        if (!entity || fetchedRows->order.size() != fetchedRows->rows.size()) {
            // Rows that cannot be placed: all are fetched again.
            zqRunOnMainAsync([self, fetch] {
                if (self && fetch == self->m_shared->fetchGeneration) {
                    self->m_fetching = false;
                    self->refresh();
                }
            });
            return;
        }
        // The base rows are shared with the list and its searches: the merge makes new ones.
        FetchedRows base;
        base.rows = *baseRows;
        base.order = *baseOrder;
        FetchedRows merged = query.merged(base, changed, std::move(*fetchedRows), *entity);
        const Rows rows = std::make_shared<const QVector<DocumentRow>>(std::move(merged.rows));
        const Order order = std::make_shared<const QVector<DocumentOrder>>(std::move(merged.order));
        std::optional<QVector<int>> shown =
            RowSearch(QYDataSearchPredicate().predicateFromSearchString(query.search)).filter(*rows, *searchCancelled);
        zqRunOnMainAsync([self, fetch, generation, rows, order, shown = std::move(shown)]() mutable {
            if (self)
                self->fetched(fetch, generation, rows, order, std::move(shown));
        });
    });
}

DocumentListModel::Began DocumentListModel::beginFetch()
{
    // The running search and fetch stop; their results are dropped.
    Began began{renewed(m_shared->cancelSearch), renewed(m_shared->cancelFetch), ++m_shared->generation,
                ++m_shared->fetchGeneration};
    m_loading = true;
    m_fetching = true;
    return began;
}

void DocumentListModel::start()
{
    if (!m_context || !m_hasQuery)
        return;
    const auto [searchCancelled, cancelled, generation, fetch] = beginFetch();
    // This fetch takes in every save so far.
    m_changed.clear();
    m_changedAll = false;
    m_refreshAfterFetch = false;
    ++m_wholeFetches;
    const DocumentListQuery query = m_query;
    // The first screenful goes ahead while the list shows another node or nothing; a refetch of the
    // shown node, or one in a column's order, replaces the rows once all are there. A save while
    // the rest of a new node is on its way keeps the shown screenful and adds the rest below it.
    const bool firstRows = m_newQuery && !m_query.user && !m_firstRowsShown;
    const ManagedObjectContextPtr parent = m_context;
    const Fetcher fetcher = m_fetcher;
    QPointer<DocumentListModel> self(this);
    queueFetch(m_shared, [=] {
        if (*cancelled)
            return;
        const ManagedObjectContextPtr context = parent->zqPrivateMOC();
        const auto searched = [&](const Rows& rows) {
            return RowSearch(QYDataSearchPredicate().predicateFromSearchString(query.search))
                .filter(*rows, *searchCancelled);
        };
        // The rows, or nothing when cancelled or failed (the failure is on its way to the list).
        const auto readRows = [&](qint64 limit) {
            StoreResult<std::optional<FetchedRows>> read = std::optional<FetchedRows>();
            context->performAndWait(
                [&] { read = DocumentListModel::read(fetcher, query, *context, *cancelled, limit, nullptr); });
            if (read)
                return std::move(*read);
            zqRunOnMainAsync([self, fetch, error = read.error()] {
                if (self)
                    self->fetchFailed(fetch, error);
            });
            return std::optional<FetchedRows>();
        };
        std::optional<FetchedRows> fetchedRows;
        if (firstRows) {
            // A screenful at once; the rest follows in its place (a node of fewer rows is complete).
            std::optional<FetchedRows> first = readRows(kFirstRows);
            if (!first || *cancelled)
                return;
            if (first->rows.size() < kFirstRows) {
                fetchedRows = std::move(first);
            } else {
                const Rows rows = std::make_shared<const QVector<DocumentRow>>(std::move(first->rows));
                if (std::optional<QVector<int>> shown = searched(rows))
                    zqRunOnMainAsync([self, fetch, generation, rows, shown = std::move(*shown)]() mutable {
                        if (self)
                            self->firstRowsFetched(fetch, generation, rows, std::move(shown));
                    });
            }
        }
        if (!fetchedRows)
            fetchedRows = readRows(0);
        if (!fetchedRows || *cancelled)
            return;
        // The values the rows were made of are gone; the allocator would keep their pages.
        if (fetchedRows->rows.size() >= kManyRows)
            returnFreePages();
        const Rows rows = std::make_shared<const QVector<DocumentRow>>(std::move(fetchedRows->rows));
        const Order order = fetchedRows->order.size() == rows->size()
                                ? std::make_shared<const QVector<DocumentOrder>>(std::move(fetchedRows->order))
                                : Order();
        // The search of the moment is done here; a newer one is started on the main thread.
        std::optional<QVector<int>> shown = searched(rows);
        zqRunOnMainAsync([self, fetch, generation, rows, order, shown = std::move(shown)]() mutable {
            if (self)
                self->fetched(fetch, generation, rows, order, std::move(shown));
        });
    });
}

void DocumentListModel::startSearch()
{
    if (!m_context || !m_hasQuery)
        return;
    if (!m_fetched && !m_fetching) {
        start();
        return;
    }
    const std::shared_ptr<std::atomic<bool>> cancelled = renewed(m_shared->cancelSearch);
    const quint64 generation = ++m_shared->generation;
    m_loading = true;
    // The fetch in flight searches its rows when they arrive.
    if (m_fetching)
        return;
    const Rows rows = m_fetched;
    const QString search = m_query.search;
    QPointer<DocumentListModel> self(this);
    Executor::store().start([=] {
        std::optional<QVector<int>> shown =
            RowSearch(QYDataSearchPredicate().predicateFromSearchString(search)).filter(*rows, *cancelled);
        if (!shown)
            return;
        zqRunOnMainAsync([self, generation, rows, shown = std::move(*shown)]() mutable {
            if (self)
                self->apply(generation, rows, std::move(shown));
        });
    });
}

void DocumentListModel::firstRowsFetched(quint64 fetch, quint64 generation, Rows rows, QVector<int> shown)
{
    if (fetch != m_shared->fetchGeneration || generation != m_shared->generation)
        return;
    beginResetModel();
    m_shownFrom = std::move(rows);
    m_rows = std::move(shown);
    m_firstRowsShown = true;
    endResetModel();
}

void DocumentListModel::fetched(quint64 fetch, quint64 generation, Rows rows, Order order,
                                std::optional<QVector<int>> shown)
{
    if (fetch != m_shared->fetchGeneration)
        return;
    m_fetched = std::move(rows);
    m_fetchedOrder = std::move(order);
    m_fetching = false;
    m_newQuery = false;
    // The saves that came during the fetch are fetched next; until then the rows applied here
    // count as loading.
    m_refreshAfterFetch = m_refreshAfterFetch && (m_changedAll || !m_changed.isEmpty());
    if (generation == m_shared->generation && shown)
        apply(generation, m_fetched, std::move(*shown));
    else
        startSearch();
    if (std::exchange(m_refreshAfterFetch, false))
        startChanges();
}

void DocumentListModel::apply(quint64 generation, Rows rows, QVector<int> shown)
{
    if (generation != m_shared->generation)
        return;
    // Rows that continue the shown first screenful are added below it, so that what was selected
    // or scrolled to there stays.
    const qsizetype first = m_firstRowsShown ? m_rows.size() : -1;
    m_firstRowsShown = false;
    bool continues = first >= 0 && shown.size() >= first;
    for (qsizetype i = 0; continues && i < first; ++i)
        continues = rows->at(shown[i]).uid() == m_shownFrom->at(m_rows[i]).uid();
    if (continues) {
        const bool more = shown.size() > first;
        if (more)
            beginInsertRows({}, int(first), int(shown.size() - 1));
        m_shownFrom = std::move(rows);
        m_rows = std::move(shown);
        if (more)
            endInsertRows();
        if (first > 0)
            emit dataChanged(index(0, 0), index(int(first - 1), ColumnCount - 1));
    } else {
        beginResetModel();
        m_shownFrom = std::move(rows);
        m_rows = std::move(shown);
        endResetModel();
    }
    m_loading = false;
    emit rowsReady();
}

StoreResult<std::optional<FetchedRows>> DocumentListModel::read(const Fetcher& fetcher, const DocumentListQuery& query,
                                                                ManagedObjectContext& context,
                                                                const std::atomic<bool>& cancelled, qint64 limit,
                                                                const QSet<QString>* uids)
{
    // Nothing else catches on the fetch's thread: the fetches after it would never run.
    try {
        return fetcher(query, context, cancelled, limit, uids);
    } catch (const std::exception& e) {
        return Failure{StoreError::make(StoreError::Code::SqlFailure, QString::fromUtf8(e.what()))};
    }
}

void DocumentListModel::fetchFailed(quint64 fetch, const StoreError& error)
{
    // A newer fetch runs: its end ends the loading.
    if (fetch != m_shared->fetchGeneration)
        return;
    MuraLogger::warning(QStringLiteral("#win the list's documents could not be read: ") + error.description);
    m_fetching = false;
    m_loading = false;
    // The next save fetches every row again, whatever this fetch was to take in.
    m_changed.clear();
    m_changedAll = true;
    m_fetchedOrder.reset();
    if (m_newQuery || m_firstRowsShown) {
        // Rows of another node, or a part of this one's, are not shown as if they were its rows.
        beginResetModel();
        m_fetched.reset();
        m_shownFrom.reset();
        m_rows.clear();
        m_firstRowsShown = false;
        endResetModel();
    }
    // Saves that came meanwhile are fetched now; otherwise the next one, or a new node, fetches.
    const bool savedMeanwhile = std::exchange(m_refreshAfterFetch, false);
    emit rowsReady();
    if (savedMeanwhile)
        startChanges();
}

QString DocumentListModel::uidAt(int row) const
{
    const DocumentRow* document = rowAt(row);
    return document ? document->uid() : QString();
}

const DocumentRow* DocumentListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_shownFrom->at(m_rows[row]) : nullptr;
}

int DocumentListModel::rowOfUid(const QString& uid) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_shownFrom->at(m_rows[i]).uid() == uid)
            return int(i);
    return -1;
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    const DocumentRow* row = rowAt(index.row());
    if (!row)
        return {};
    if (role == UidRole)
        return row->uid();
    if (role == Qt::TextAlignmentRole && index.column() == AmountColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TitleColumn: return row->title();
    case ContactColumn: return row->contactTitle();
    case DateColumn: {
        const QDateTime& date = row->date();
        return date.isValid() ? QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat) : QString();
    }
    case AmountColumn: {
        // The column is the amount in the library's currency (its title says so): a foreign
        // amount without its conversion shows nothing rather than passing for one.
        const std::optional<Decimal> amount = row->amountIn(libraryCurrency());
        if (!amount)
            return {};
        // Two decimals with the locale's marks, as amount fields show them.
        return ValueTransformer::transformedValue<QYAmountTransformer>(QVariant::fromValue(*amount)).toString();
    }
    default: return {};
    }
}

QString DocumentListModel::libraryCurrency() const
{
    const AppWorkspacePtr workspace = m_context ? workspaceOf(m_context.get()) : nullptr;
    return workspace ? workspace->defaultCurrency() : QString();
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TitleColumn: return lc(QStringLiteral("Title"));
    case ContactColumn: return lc(QStringLiteral("Contact"));
    case DateColumn: return lc(QStringLiteral("Date"));
    case AmountColumn: return lc(QStringLiteral("Amount"));
    default: return {};
    }
}

void DocumentListModel::sort(int column, Qt::SortOrder order)
{
    static const char* keys[] = {"title", "zqContactTitle", "date", "gross"};
    if (column < 0 || column >= ColumnCount)
        return;
    m_query.user = SortDescriptor(QString::fromLatin1(keys[column]), order == Qt::AscendingOrder);
    start();
}

void DocumentListModel::queueFetch(const std::shared_ptr<Shared>& shared, std::function<void()> fetch)
{
    {
        const std::lock_guard guard(shared->lock);
        shared->nextFetch = std::move(fetch);
        if (shared->fetchRunning)
            return;
        shared->fetchRunning = true;
    }
    Executor::store().start([shared] {
        for (;;) {
            std::function<void()> next;
            {
                const std::lock_guard guard(shared->lock);
                if (!shared->nextFetch) {
                    shared->fetchRunning = false;
                    return;
                }
                next = std::move(shared->nextFetch);
                shared->nextFetch = nullptr;
            }
            next();
        }
    });
}
