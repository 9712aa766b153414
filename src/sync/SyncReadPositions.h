#pragma once

#include "sync/SyncStatus.h"

#include <QMap>
#include <QString>

// The read positions a read pass reaches, held back until the merged changes are saved in the
// per-device store. A position saved before its changes would skip them for good if the save
// failed or the program stopped in between; so the pass notes each client's new position here and
// the engine commits them into the status only after its store save succeeded (and drops them when
// it failed, so that the same files are read again).
class SyncReadPositions
{
public:
    explicit SyncReadPositions(const SyncStatus& status) : m_start(status.remoteClientIndex) {}

    // The next file of `clientId` to read in this pass.
    qint64 position(const QString& clientId) const;
    // The changes of `clientId` up to `nextIndex` - 1 are merged into the pass's context.
    void noteMerged(const QString& clientId, qint64 nextIndex);
    bool isEmpty() const { return m_merged.isEmpty(); }

    // Moves the noted positions into `status`; a position never moves backwards.
    void commitTo(SyncStatus& status) const;

private:
    QMap<QString, qint64> m_start;
    QMap<QString, qint64> m_merged;
};
