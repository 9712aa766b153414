/*
 * Works on a copy of the pending map in sweeps, each of which splits it: uids whose record is
 * found have their changes handed to the applier, the others are carried into the next sweep. What
 * the last sweep leaves replaces the caller's map.
 */
#include "sync/SyncPendingChanges.h"

#include "sync/SyncChangeApplier.h"
#include "sync/SyncEntityCache.h"
#include "sync/SyncJsonValue.h"

#include "foundation/MuraLogger.h"

#include <QSet>

void processPersistentPendingChanges(SyncEntityCache& records, bool freshBuild, ManagedObjectContext& moc,
                                     SyncChangeApplier& applier, SyncPendingChangeMap& pending, int& appliedChanges)
{
    if (pending.isEmpty())
        return;
    const bool fresh = freshBuild;
    SyncPendingChangeMap working = pending;
    for (;;) {
        SyncPendingChangeMap remaining;
        bool appliedInSweep = false;
        for (auto it = working.constBegin(); it != working.constEnd(); ++it) {
            const QString& uid = it.key();
            if (!records.find(uid, moc)) {
                remaining.insert(uid, it.value());
                continue;
            }
            // Consumed whatever the merge decides per key.
            for (const PendingChangeData& change : it.value()) {
                QSet<QString> affected;
                if (applier.applySingleChange(
                        change.change, syncjson::string(change.change.value(QStringLiteral("_type"))), uid,
                        change.vtRemote, change.transactionTimestamp, change.remoteClientId, affected)) {
                    ++appliedChanges;
                    appliedInSweep = true;
                    if (!fresh)
                        MuraLogger::debug(QStringLiteral("#sync #read ✅ Applied pending change for uid=") + uid);
                }
            }
        }
        working = remaining;
        // Each repeat follows an applied change, whose uid has left the map, so the loop must end.
        // With A found and B not, sweep one applies A and keeps B; if sweep two still finds no B,
        // nothing applies and B stays pending.
        if (!appliedInSweep || working.isEmpty())
            break;
    }
    pending = working;
    if (!pending.isEmpty()) {
        // Counts changes, not uids: lists of 3 and 1 give 4.
        qsizetype count = 0;
        for (const auto& list : std::as_const(pending))
            count += list.size();
        MuraLogger::warning(QStringLiteral("#sync #read 💥 ") + QString::number(count)
                            + QStringLiteral(" pending changes could not be processed (missing type info)"));
    }
}
