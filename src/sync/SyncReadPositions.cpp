/*
 * Overlays the positions noted during a pass on those it started from; only clients with a noted
 * position are committed.
 */
#include "sync/SyncReadPositions.h"

#include <algorithm>

qint64 SyncReadPositions::position(const QString& clientId) const
{
    const auto merged = m_merged.constFind(clientId);
    if (merged != m_merged.constEnd())
        return *merged;
    return m_start.value(clientId, 0);
}

void SyncReadPositions::noteMerged(const QString& clientId, qint64 nextIndex)
{
    m_merged.insert(clientId, std::max(nextIndex, position(clientId)));
}

void SyncReadPositions::commitTo(SyncStatus& status) const
{
    for (auto it = m_merged.constBegin(); it != m_merged.constEnd(); ++it) {
        // A client new to the status starts at 0 here; with 9 stored and 7 noted, 9 stays.
        qint64& position = status.remoteClientIndex[it.key()];
        position = std::max(position, it.value());
    }
}
