#pragma once

#include "window/DocumentListQuery.h"

#include <QAbstractTableModel>
#include <QVector>

#include <memory>

class ManagedObjectContext;
using ManagedObjectContextPtr = std::shared_ptr<ManagedObjectContext>;

// The rows of the document list. Every query runs off the main thread in a private context; its
// rows replace the shown ones when it ends, unless a newer query was started meanwhile. Saves of
// the library's context and the sync engine's view refreshes run the current query again.
class DocumentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TitleColumn, ContactColumn, DateColumn, AmountColumn, ColumnCount };
    static constexpr int UidRole = Qt::UserRole + 1;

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
    void start();
    void apply(quint64 generation, QVector<DocumentRow> rows);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    ManagedObjectContextPtr m_context;
    DocumentListQuery m_query;
    QVector<DocumentRow> m_rows;
    bool m_loading = false;
    bool m_refreshQueued = false;
    int m_saveObserver = 0;
    int m_viewObserver = 0;
};
