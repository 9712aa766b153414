#pragma once

#include "store/ManagedObjectModel.h"
#include "store/Predicate.h"
#include "store/SortDescriptor.h"
#include "store/StoreError.h"

#include <QBitArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

class PersistentStore;
using PersistentStorePtr = std::shared_ptr<PersistentStore>;

// The SQLite file behind a chain of contexts: one table per concrete entity, one connection for
// writing (WAL journal) and a few read-only ones for long reads, statements prepared once and kept while they are among
// the most recently used (MaxCachedStatements of them; the inserts of each table are kept always). Decimals are stored
// as exact text, dates as milliseconds since 1970 (UTC). Thread-safe: every call takes the connection's lock. A
// streamed write (StreamedWrite) writes on a connection of its own while it is open.
//
// Contexts are its only ordinary callers; they hand it rows and read rows back.
class PersistentStore
{
public:
    // Opens the file, creating it and its tables when needed. Fails (SqlFailure, or InvalidRequest
    // for a missing model or tables that do not match it) when the file cannot be opened.
    [[nodiscard]] static StoreResult<PersistentStorePtr> open(const QString& path, ManagedObjectModelPtr model);
    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    const QString& path() const;
    const ManagedObjectModel& model() const;
    const ManagedObjectModelPtr& modelPtr() const;

    // A key for a new record, unique in this store across all entities.
    qint64 newKey();

    struct Row
    {
        const EntityDescription* entity = nullptr;
        qint64 key = 0;
        QVector<QVariant> values; // indexed like entity->attributes()
    };

    struct Query
    {
        const EntityDescription* entity = nullptr;
        PredicatePtr predicate; // null: all rows
        QList<SortDescriptor> sortDescriptors;
        qint64 limit = 0; // 0: none
        qint64 offset = 0;
        bool includesSubentities = true;
        // Only rows whose key lies in [keysFrom, keysBefore); 0: no bound.
        qint64 keysFrom = 0;
        qint64 keysBefore = 0;
    };

    [[nodiscard]] StoreResult<QList<Row>> fetch(const Query& query);
    // The same rows with only the attributes named by `keys` read, each row's `values` indexed like
    // `keys`: for a list that shows a few values of many rows, so that the other columns are never
    // read. Read on a read-only connection of its own where the file allows it (the last committed
    // state, without holding the lock of the other calls); a few such reads run at once. A query of one table only
    // (InvalidRequest for an abstract entity or one whose sub-entities take part); UnknownKey for a key the entity does
    // not have.
    [[nodiscard]] StoreResult<QList<Row>> fetchAttributes(const Query& query, const QStringList& keys);
    // The smallest and the largest key of the entity's table (its own rows, no sub-entity's);
    // nullopt for an empty table.
    [[nodiscard]] StoreResult<std::optional<std::pair<qint64, qint64>>> keyBounds(const EntityDescription& entity);
    // The keys of the matching rows (no sorting, no limit).
    [[nodiscard]] StoreResult<QList<qint64>> fetchKeys(const Query& query);
    [[nodiscard]] StoreResult<qint64> count(const Query& query);
    // Gives back the memory of the pages the connection keeps cached but does not use (they are
    // read from the file again when needed): for a caller whose reads went through much of the
    // file, such as counting a whole tree of nodes, so that the cache does not stay that full.
    void releaseCachedPages();
    // A success holding nullopt when there is no such row.
    [[nodiscard]] StoreResult<std::optional<Row>> fetchRow(const EntityDescription& entity, qint64 key);

    struct Change
    {
        enum class Kind { Insert, Update, Delete };
        Kind kind = Kind::Insert;
        const EntityDescription* entity = nullptr;
        qint64 key = 0;
        QVector<QVariant> values; // Insert: all values; Update: the changed ones (others ignored)
        QBitArray changed;        // Update: which values changed
    };
    // How many committed transactions wrote rows of the entity (its sub-entities' included) since
    // the store was opened: values read from those rows and kept are stale once the count moved.
    quint64 writeCount(const EntityDescription& entity) const;
    // Bytes a caller keeps in the store beside the records of a save, written in the save's own
    // transaction, so that the file holds them exactly when it holds the save: a log of entries by
    // sequence number, each with a state of the caller's, that the caller reads back, marks and
    // removes itself. No context sees them.
    struct SideEntry
    {
        qint64 sequence = 0;
        int state = 0;
        QByteArray data;
    };
    // Writes the changes and the side entries (replacing any of the same sequence) in one
    // transaction; on failure nothing is written. Waits first while a streamed write is open (up to
    // kStreamedWriteWait, then tries anyway).
    [[nodiscard]] StoreResult<void> apply(const QList<Change>& changes, const QList<SideEntry>& side = {});
    // Every side entry in sequence order, with its bytes unless `withData` is false.
    [[nodiscard]] StoreResult<QList<SideEntry>> sideEntries(bool withData = true);
    // The bytes of one side entry; a success holding nullopt when there is none of that sequence.
    [[nodiscard]] StoreResult<std::optional<QByteArray>> sideEntryData(qint64 sequence);
    // Gives the entries `state`, or removes them (`remove`), in one transaction. Does not wait for
    // a streamed write: fails at once while one is open, so that a caller on a queue of its
    // own is not held and tries again later.
    [[nodiscard]] StoreResult<void> markSideEntries(const QList<qint64>& sequences, int state, bool remove = false);

    class StreamedWrite;
    // A transaction of many new rows that begins before the last of them are made (see
    // StreamedWrite), on a connection of its own; it must end before the store does. nullptr when
    // no such connection could be opened: the caller then writes with apply().
    [[nodiscard]] std::unique_ptr<StreamedWrite> startStreamedWrite();
    static constexpr int kStreamedWriteWait = 60'000; // milliseconds

    // Prepared statements kept for re-use, least recently used dropped first.
    static constexpr qsizetype MaxCachedStatements = 128;
    struct StatementCacheStats
    {
        qsizetype cached = 0; // statements in the cache now
        qint64 prepared = 0;  // statements prepared since the store was opened
    };
    StatementCacheStats statementCacheStats() const;

private:
    PersistentStore();
    struct Private;
    std::unique_ptr<Private> d;
};

// One write transaction whose rows are handed over in batches while their maker still works (a
// rebuild that makes a hundred thousand records): a serial queue of its own writes each batch as it
// comes, so that the writing overlaps the making, and finish() writes the last changes and commits.
// Until then the store's other users read the last committed state on their connection (none of
// these rows), and their writes wait for the end of this one. Nothing is written unless finish()
// succeeds: a failed batch fails finish(), and a write destroyed unfinished is rolled back.
class PersistentStore::StreamedWrite
{
public:
    ~StreamedWrite();
    StreamedWrite(const StreamedWrite&) = delete;
    StreamedWrite& operator=(const StreamedWrite&) = delete;

    // Rows to insert (Insert changes only; the others are ignored), written after the batches
    // before them. Their values are read on the queue: they must not change meanwhile (the
    // implicitly shared values of a record do not; they are copied on the record's next change).
    void insert(QList<Change> rows);
    // Waits for the batches handed over, writes `changes` (any kind) and the side entries (as
    // apply() does) and commits; the first error
    // of a batch or of these changes otherwise, with nothing written. Once only.
    [[nodiscard]] StoreResult<void> finish(const QList<Change>& changes, const QList<SideEntry>& side = {});

private:
    friend class PersistentStore;
    StreamedWrite();
    struct State;
    std::unique_ptr<State> s;
};
