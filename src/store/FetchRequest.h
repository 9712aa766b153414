#pragma once

#include "store/Predicate.h"
#include "store/SortDescriptor.h"

#include <QList>
#include <QString>

// What to fetch or count. A null predicate means every record of the entity.
struct FetchRequest
{
    FetchRequest() = default;
    explicit FetchRequest(QString entityName, PredicatePtr predicate = {})
        : entityName(std::move(entityName)), predicate(std::move(predicate))
    {
    }

    QString entityName;
    PredicatePtr predicate;
    QList<SortDescriptor> sortDescriptors;
    qint64 fetchLimit = 0; // 0: no limit
    qint64 fetchOffset = 0;
    // Unsaved changes of the context and of its parents take part (inserted records are found,
    // changed values are matched, deleted records are left out).
    bool includesPendingChanges = true;
    // Records of sub-entities take part (a fetch of an abstract entity finds all of its children).
    bool includesSubentities = true;
    // Only records whose key lies in [keysFrom, keysBefore) (0: no bound). A record keeps the key
    // it was given at its insertion, so stretches that do not overlap share no record: a large
    // table can be read in several fetches at once.
    qint64 keysFrom = 0;
    qint64 keysBefore = 0;
};
