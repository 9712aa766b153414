#pragma once

#include "sync/SyncEntryHistory.h"

#include <QByteArray>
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
    // stamp that wins); gives the merged entry, which is what the record stores, and its stored
    // form (SyncEntryHistory::storedHistory()) in `storedForm` when given.
    SyncEntryHistory store(const QString& uid, const SyncEntryHistory& entry, QByteArray* storedForm = nullptr);
    void clear();
    // Room for `count` entries more, so that a rebuild that knows about how many records it stores
    // does not grow the table step by step.
    void reserve(qsizetype count);

private:
    // An entry is kept in the form the record stores: a rebuild caches one per record, and the
    // stored text takes a fraction of the maps' memory (it shares its bytes with the record's value).
    struct Stored
    {
        qint64 version = 0;
        QByteArray history;
    };
    const QString m_localClientId;
    mutable std::mutex m_lock;
    QHash<QString, Stored> m_entries;
};
