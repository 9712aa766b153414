#pragma once

#include "sync/SyncStatus.h"

#include <QList>
#include <QMap>
#include <QString>

class ManagedObjectContext;
class SyncChangeApplier;
class SyncEntityCache;

using SyncPendingChangeMap = QMap<QString, QList<PendingChangeData>>;

// Retries the received changes without a record kind whose record did not exist yet: every one
// whose record exists by now (`records` finds it) is merged and leaves the list; sweeps repeat
// while one applied.
void processPersistentPendingChanges(SyncEntityCache& records, bool freshBuild, ManagedObjectContext& moc,
                                     SyncChangeApplier& applier, SyncPendingChangeMap& pending, int& appliedChanges);
