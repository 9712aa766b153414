#pragma once

#include "store/Predicate.h"
#include "store/SortDescriptor.h"
#include "window/DocumentRow.h"

#include <QHash>
#include <QList>
#include <QVector>

#include <atomic>
#include <memory>

class ManagedObjectContext;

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

    // The titles of the live records of an entity (contacts, categories, tags) by uid, on the
    // context's queue.
    static QHash<QString, QString> titles(ManagedObjectContext& context, const QString& entity);
};
