#pragma once

#include "store/Predicate.h"
#include "store/SortDescriptor.h"
#include "store/StoreError.h"
#include "window/DocumentRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>

#include <atomic>
#include <memory>

class EntityDescription;
class ManagedObjectContext;

// Where a row stands in the store's order of its fetch: its value of the node's sort key and its
// record's store key, which breaks ties as the store does.
struct DocumentOrder
{
    QVariant value;
    qint64 key = 0;
};

// The rows of one fetch, and (when asked for) the order of each, so that rows fetched later can be
// placed among them.
struct FetchedRows
{
    QVector<DocumentRow> rows;
    QVector<DocumentOrder> order; // parallel to rows
};

// One fetch of the document list: the node's predicate and the filter bar's run in the store; the
// search, which may name computed titles, is evaluated over the fetched rows, so a change of the
// search alone picks among the rows already fetched. Runs in a private context off the main thread
// and can be abandoned between records.
struct DocumentListQuery
{
    PredicatePtr node;
    PredicatePtr filter;
    QString search;
    QList<SortDescriptor> sorting;      // the node's order, done by the store
    std::optional<SortDescriptor> user; // a column the user chose, done over the rows

    // The rows of the node and the filter bar in their order, the search not applied; nothing when
    // `cancelled` was set while running. `limit` > 0: only the first rows in the store's order (for
    // a query without a column of the user's, whose order the first rows would not show).
    std::optional<QVector<DocumentRow>> fetch(ManagedObjectContext& context, const std::atomic<bool>& cancelled,
                                              qint64 limit = 0) const;
    // The same with the order of each row where canMerge() (and `withOrder`); `uids`, when given:
    // only the rows among those records. Nothing when cancelled, the store's error when the
    // documents could not be read.
    StoreResult<std::optional<FetchedRows>> fetchOrdered(ManagedObjectContext& context,
                                                         const std::atomic<bool>& cancelled, qint64 limit = 0,
                                                         const QSet<QString>* uids = nullptr,
                                                         bool withOrder = true) const;

    // Rows of this query can be placed among others in memory: the store orders them by one key
    // at most (and the record's key), whose values a fetch with order keeps.
    bool canMerge() const { return sorting.size() <= 1; }
    // The rows of `base` (a fetchOrdered() of this query) after the records `changed` were saved:
    // theirs left out, and `fetched` (fetchOrdered() of the same records) put in their places.
    // `entity` is the documents' entity, whose attribute types decide the order.
    FetchedRows merged(const FetchedRows& base, const QSet<QString>& changed, FetchedRows fetched,
                       const EntityDescription& entity) const;

    // The titles of the live records of an entity (contacts, categories, tags) by uid, on the
    // context's queue.
    static QHash<QString, QString> titles(ManagedObjectContext& context, const QString& entity);
};
