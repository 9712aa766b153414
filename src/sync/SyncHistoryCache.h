#pragma once

#include "sync/SyncEntryHistory.h"

#include <QHash>
#include <QString>

#include <mutex>

class BaseSchema;

// The records' version bookkeeping as the engine last stored it, by uid. The save on the main
// thread and the read pass both use it; every access is under the cache's lock.
class SyncHistoryCache
{
public:
    // Values whose writer is not known count as written by `localClientId`.
    explicit SyncHistoryCache(QString localClientId) : m_localClientId(std::move(localClientId)) {}

    // The record's bookkeeping: the cached entry, else its stored syncTime_ and syncHistory_.
    SyncEntryHistory historyFor(const QString& uid, const BaseSchema& record) const;
    // Keeps the entry, merged with what the other user of the cache stored meanwhile (per key the
    // stamp that wins); gives the merged entry, which is what the record stores.
    SyncEntryHistory store(const QString& uid, const SyncEntryHistory& entry);
    void clear();

private:
    const QString m_localClientId;
    mutable std::mutex m_lock;
    QHash<QString, SyncEntryHistory> m_entries;
};
