#pragma once

#include "sync/SyncChangeApplier.h"
#include "sync/SyncPendingChanges.h"
#include "sync/SyncReadPositions.h"

#include <optional>

class ManagedObjectContext;
class SyncTransactionReadAhead;
class SyncTransactionStore;

// What one read pass merged into its context and must be committed into the status once the
// context is saved: the read positions it reached and the pending changes as they stand after it.
struct SyncReadResult
{
    bool ran = false;
    std::optional<SyncReadPositions> positions;
    SyncPendingChangeMap pendingChanges;
    int appliedChanges = 0;
};

// The remote read pass: reads the transaction files of every other client of the package from the
// first one not yet read, in number order, and merges their records into `moc`. It never saves and
// never writes a transaction. A missing file ends a client's reading (later files wait for it); in
// a fresh build a missing number is skipped only when a higher one is in the folder. A damaged file
// is logged and read again by the next pass.
class SyncRemoteReader
{
public:
    // `transactions` is the package's transaction logs, `packagePath` the package folder.
    SyncRemoteReader(const SyncMergeParts& merge, SyncTransactionStore& transactions, QString packagePath);

    // One pass from the status as it stands at its start; `firstRound`: the engine's first pass,
    // which fills the library's duplicate cache. Runs on the context's queue.
    SyncReadResult applyRemoteChanges(ManagedObjectContext& moc, const SyncStatus& status, bool firstRound);

private:
    void readClient(const QString& clientId, ManagedObjectContext& moc, SyncChangeApplier& applier,
                    SyncTransactionReadAhead& files, SyncReadResult& result);

    SyncMergeParts m_merge;
    SyncTransactionStore& m_transactions;
    QString m_packagePath;
};
