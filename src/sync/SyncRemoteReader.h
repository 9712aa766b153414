#pragma once

#include "sync/SyncChangeApplier.h"
#include "sync/SyncPendingChanges.h"
#include "sync/SyncReadPositions.h"
#include "sync/SyncTransactionRecords.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class ManagedObjectContext;
class SyncTransactionReadAhead;
class SyncConflictScan;
class SyncTransactionStore;

// A transaction file a read pass found damaged. It stops its client's reading and is read again by
// the next pass, except a file whose lines are not all records, which counts as read.
struct SyncDamagedFile
{
    enum class Reason {
        unreadable,       // present, but reading it failed
        empty,            // no bytes at all
        badHeader,        // no header line, or one that is not a header
        sizeMismatch,     // the body is not as long as the header says (a cut-off file)
        checksumMismatch, // the body's checksum is not the header's
        undecodableLine,  // a body line is not a JSON object or array
        notAllRecords,    // decoded, but some line is not a record (an object)
    };

    QString clientId;
    qint64 index = 0;
    QString path;
    Reason reason = Reason::unreadable;

    bool operator==(const SyncDamagedFile&) const = default;
};

// What one read pass merged into its context and must be committed into the status once the
// context is saved: the read positions it reached and the pending changes as they stand after it.
struct SyncReadResult
{
    bool ran = false;
    std::optional<SyncReadPositions> positions;
    SyncPendingChangeMap pendingChanges;
    // The numbers to read once they are there, as they stand after the pass (SyncStatus::missingIndexes).
    QMap<QString, QList<qint64>> missingIndexes;
    int appliedChanges = 0;
    // Client id and number of every transaction file that a differing conflict copy lay beside.
    QList<std::pair<QString, qint64>> replacedTransactions;
    // In the order they were met; each is also logged.
    QList<SyncDamagedFile> damagedFiles;
    // Uid -> history keys whose value a save of this computer stamped above the pass's meanwhile
    // (SyncChangeApplier::beatenKeys).
    QHash<QString, QStringList> beatenKeys;
};

// The remote read pass: reads the transaction files of every other client of the package from the
// first one not yet read, in number order, and merges their records into `moc`. It never saves and
// never writes a transaction. A missing file ends a client's reading (later files wait for it); in
// a fresh build a missing number is skipped only when a higher one is in the folder, and is read by
// the first pass that finds it there. A damaged file is logged, listed in the result and read again
// by the next pass.
class SyncRemoteReader
{
public:
    // `transactions` is the package's transaction logs; `conflicts` puts conflict copies of the
    // package's files in place before the pass reads.
    SyncRemoteReader(const SyncMergeParts& merge, SyncTransactionStore& transactions, SyncConflictScan& conflicts);

    // One pass from the status as it stands at its start; `firstRound`: the engine's first pass,
    // which fills the library's duplicate cache. Runs on the context's queue.
    SyncReadResult applyRemoteChanges(ManagedObjectContext& moc, const SyncStatus& status, bool firstRound);
    // Called once the pass has looked for conflict copies and before it merges anything, with the
    // transaction files a differing copy lay beside (SyncReadResult::replacedTransactions).
    void setBeforeMerging(std::function<void(const QList<std::pair<QString, qint64>>& replaced)> handler)
    {
        m_beforeMerging = std::move(handler);
    }

private:
    void readClient(const QString& clientId, ManagedObjectContext& moc, SyncChangeApplier& applier,
                    SyncTransactionReadAhead& files, SyncReadResult& result);
    // The files that the pass's conflict copies lay beside (`differing`) may have changed since they
    // were read: each is read again, with those of its client read after it, in number order.
    void readAgainWhatTheCloudReplaced(const QStringList& differing, const QString& localClientId,
                                       SyncReadResult& result) const;
    // The numbers of the client that a fresh build read past, or that are to be read again, and
    // that are there now.
    void readMissingOnes(const QString& clientId, ManagedObjectContext& moc, SyncChangeApplier& applier,
                         SyncTransactionReadAhead& files, SyncReadResult& result);
    // Merges the records of one checked file (or keeps them as pending changes).
    void mergeRecords(const SyncTransactionRecords::Batch& batch, const QString& clientId, const QString& path,
                      qint64 t, ManagedObjectContext& moc, SyncChangeApplier& applier, QSet<QString>& affectedKeys,
                      SyncReadResult& result);

    SyncMergeParts m_merge;
    SyncTransactionStore& m_transactions;
    SyncConflictScan& m_conflicts;
    std::function<void(const QList<std::pair<QString, qint64>>&)> m_beforeMerging;
};
