#pragma once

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
// follow below it. Saves of the library's context and the sync engine's view refreshes fetch again.
class DocumentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TitleColumn, ContactColumn, DateColumn, AmountColumn, ColumnCount };
    static constexpr int UidRole = Qt::UserRole + 1;
    // Rows of a new node shown before the others are fetched.
    static constexpr qint64 kFirstRows = 200;

    explicit DocumentListModel(ManagedObjectContextPtr context, QObject* parent = nullptr);
    ~DocumentListModel() override;

    void setQuery(DocumentListQuery query);
    const DocumentListQuery& query() const { return m_query; }
    void setSearch(const QString& search);
    void setFilter(const PredicatePtr& filter);
    // Runs the current query again.
    void refresh();

    // True while a query runs whose rows have not arrived.
    bool isLoading() const { return m_loading; }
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
    void start();
    void startSearch();
    void firstRowsFetched(quint64 fetch, quint64 generation, Rows rows, QVector<int> shown);
    void fetched(quint64 fetch, quint64 generation, Rows rows, std::optional<QVector<int>> shown);
    void apply(quint64 generation, Rows rows, QVector<int> shown);

    struct Shared;
    // Runs `fetch` after the one running, in place of any still waiting.
    static void queueFetch(const std::shared_ptr<Shared>& shared, std::function<void()> fetch);
    std::shared_ptr<Shared> m_shared;
    ManagedObjectContextPtr m_context;
    DocumentListQuery m_query;
    Rows m_fetched;                // the node's newest rows, which a search picks from
    Rows m_shownFrom;              // the rows m_rows picks from (m_fetched once its search is applied)
    QVector<int> m_rows;           // the shown rows, as indexes into m_shownFrom
    bool m_hasQuery = false;       // nothing is fetched before the first query is set
    bool m_newQuery = false;       // the node or filter changed since the last rows arrived
    bool m_firstRowsShown = false; // the shown rows are the first screenful of the fetch running
    bool m_fetching = false;
    bool m_loading = false;
    bool m_refreshQueued = false;
    int m_saveObserver = 0;
    int m_viewObserver = 0;
};
