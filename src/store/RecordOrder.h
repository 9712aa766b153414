#pragma once

#include "store/EntityDescription.h"
#include "store/SortDescriptor.h"
#include "store/StoreError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

// Sort descriptors as SQL ORDER BY text and as an in-memory comparison, in the same order: absent
// values first when ascending, ties broken by the store key.
namespace recordorder {

// UnknownKey when a sort key is not an attribute of the entity.
StoreResult<void> check(const QList<SortDescriptor>& sort, const EntityDescription& entity);

// " ORDER BY ..., Z_PK" (always ends with the key).
QString orderBy(const QList<SortDescriptor>& sort, const EntityDescription& entity);

struct Record
{
    const EntityDescription* entity;
    const QVector<QVariant>* values;
    qint64 key;
};

// -1, 0, 1. Keys are looked up by name in each record's entity.
int compare(const QList<SortDescriptor>& sort, const Record& a, const Record& b);

// One term of compare(): the values of `attribute` of two records, in the descriptor's direction.
int compareValues(const SortDescriptor& sort, const AttributeDescription& attribute, const QVariant& a,
                  const QVariant& b);

} // namespace recordorder
