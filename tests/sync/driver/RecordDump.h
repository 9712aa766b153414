#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class BaseSchema;
class ManagedObjectContext;

// The canonical form of a library's records, the same on every computer that holds the same
// library: records sorted by entity and uid, values normalised (decimals as plain text without
// trailing zeros, dates as milliseconds, JSON attributes parsed, a document's tags as the sorted
// list of their uids). Bookkeeping that is this computer's own (versions, key history, the time
// of the last local change) is left out.
namespace recorddump {

// The canonical value of one attribute of the record; null when it holds none.
QVariant canonicalValue(const BaseSchema& record, const QString& key);
// The document's active tag uids, sorted.
QVariant canonicalTags(const BaseSchema& record);

// Every record of every entity as one JSON document (call on the context's queue).
QByteArray dumpLibrary(ManagedObjectContext& moc);

} // namespace recorddump
