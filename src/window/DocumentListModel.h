#pragma once

#include "foundation/Throttle.h"
#include "window/DocumentListQuery.h"

#include <QAbstractTableModel>
#include <QVector>

#include <functional>
#include <memory>

class ManagedObjectContext;
using ManagedObjectContextPtr = std::shared_ptr<ManagedObjectContext>;

// The rows of the document list. Every query runs off the main thread in a private context; its
// rows replace the shown ones when it ends, unless a newer query was started meanwhile. The
// fetched rows of the node are kept: a change of the search only picks among them, off the main
// thread too. Fetches run one at a time, the newest waiting one next (those it supersedes never
// run). A new node or filter shows its first screenful as soon as it is fetched; the other rows
// follow below it. The sync engine's view refreshes fetch again, but for changes that a save of the
// library's context reports (a user's edit, an import), which reach the list once, through that
// save: it fetches only the documents it changed and puts them in their places among the rows kept
// (a save that renames a contact, category or tag fetches all again). Saves during a fetch wait for
// it and are taken together, and saves in quick succession are taken in at most once an interval,
// so an import's many saves cost a few small fetches and redraws, not one of the whole node each.
class DocumentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TitleColumn, ContactColumn, DateColumn, AmountColumn, ColumnCount };
    static constexpr int UidRole = Qt::UserRole + 1;
    // Rows of a new node shown before the others are fetched.
    static constexpr qint64 kFirstRows = 200;
    // Saves coming faster than this are taken into the rows together.
    static constexpr std::chrono::milliseconds kChangesInterval{100};

    // How the rows are read, on the fetch's private context (the query's own fetchOrdered()).
    using Fetcher = std::function<StoreResult<std::optional<FetchedRows>>(
        const DocumentListQuery& query, ManagedObjectContext& context, const std::atomic<bool>& cancelled, qint64 limit,
        const QSet<QString>* uids)>;

    explicit DocumentListModel(ManagedObjectContextPtr context, QObject* parent = nullptr);
    DocumentListModel(ManagedObjectContextPtr context, Fetcher fetcher, QObject* parent = nullptr);
    ~DocumentListModel() override;

    void setQuery(DocumentListQuery query);
    const DocumentListQuery& query() const { return m_query; }
    void setSearch(const QString& search);
    void setFilter(const PredicatePtr& filter);
    // Runs the current query again.
    void refresh();
    // Takes the saves waiting for the end of their interval in now (an import has ended).
    void takeInWaitingSaves() { m_changesThrottle.flush(); }

    // How many fetches of every row of a node were started.
    int wholeFetches() const { return m_wholeFetches; }
    // True while rows are on their way: a query runs, or saves of the context have not been taken
    // into the rows yet (rowsReady follows once they are). A fetch that fails ends it too (rowsReady
    // follows, the rows kept as they were, or none for a new node); the next save, node or filter
    // fetches again.
    bool isLoading() const;
    QString uidAt(int row) const;
    const DocumentRow* rowAt(int row) const;
    // The library's currency, which the amount column is in.
    QString libraryCurrency() const;
    int rowOfUid(const QString& uid) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorting by a column is one more query, done off the main thread like the others.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The rows of a query have been applied.
    void rowsReady();

private:
    using Rows = std::shared_ptr<const QVector<DocumentRow>>;
    using Order = std::shared_ptr<const QVector<DocumentOrder>>;
    // What a save changed: the uids of the documents, or that all rows may differ.
    void noteChanges(const QSet<QString>& uids, bool all);
    // What a new fetch starts with: the flags that stop it and its search, its generations.
    struct Began
    {
        std::shared_ptr<std::atomic<bool>> searchCancelled, cancelled;
        quint64 generation, fetch;
    };
    Began beginFetch();
    void start();
    void startChanges();
    void startSearch();
    void firstRowsFetched(quint64 fetch, quint64 generation, Rows rows, QVector<int> shown);
    void fetched(quint64 fetch, quint64 generation, Rows rows, Order order, std::optional<QVector<int>> shown);
    void apply(quint64 generation, Rows rows, QVector<int> shown);
    void fetchFailed(quint64 fetch, const StoreError& error);
    // Runs `fetcher` where a fetch runs; what it throws is its failure.
    static StoreResult<std::optional<FetchedRows>> read(const Fetcher& fetcher, const DocumentListQuery& query,
                                                        ManagedObjectContext& context,
                                                        const std::atomic<bool>& cancelled, qint64 limit,
                                                        const QSet<QString>* uids);

    struct Shared;
    // Runs `fetch` after the one running, in place of any still waiting.
    static void queueFetch(const std::shared_ptr<Shared>& shared, std::function<void()> fetch);
    std::shared_ptr<Shared> m_shared;
    ManagedObjectContextPtr m_context;
    Fetcher m_fetcher;
    DocumentListQuery m_query;
    Rows m_fetched;            // the node's newest rows, which a search picks from
    Order m_fetchedOrder;      // their order, when they can take changed rows in their places
    QSet<QString> m_changed;   // documents saved since the newest fetch began
    bool m_changedAll = false; // a save since then may have changed any row
    bool m_refreshAfterFetch = false;
    int m_wholeFetches = 0;
    Rows m_shownFrom;              // the rows m_rows picks from (m_fetched once its search is applied)
    QVector<int> m_rows;           // the shown rows, as indexes into m_shownFrom
    bool m_hasQuery = false;       // nothing is fetched before the first query is set
    bool m_newQuery = false;       // the node or filter changed since the last rows arrived
    bool m_firstRowsShown = false; // the shown rows are the first screenful of the fetch running
    bool m_fetching = false;
    bool m_loading = false;
    bool m_refreshQueued = false; // saves wait to be taken in (for the main loop, or the throttle)
    Throttle m_changesThrottle{kChangesInterval};
    int m_saveObserver = 0;
    int m_viewObserver = 0;
};
