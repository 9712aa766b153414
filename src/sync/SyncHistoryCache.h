#pragma once

#include "sync/SyncEntryHistory.h"

#include <QByteArray>
#include <QHash>
#include <QList>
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
    // The values of `uid` that the record's `version` holds as written by `from` count as written by
    // `to` from now on, also in entries stored later that another user took before this call: this
    // computer sends them as client `to` (it left client `from` before they went out).
    void renameWriter(const QString& uid, qint64 version, const QString& from, const QString& to);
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
    struct Rename
    {
        qint64 version = 0;
        QString from;
        QString to;
    };
    // Gives the keys of `entry` that the renames of `uid` name their new writer (the lock held).
    void applyRenames(const QString& uid, SyncEntryHistory& entry) const;
    // entry.storedHistory(), the lock held. Records of one save or one import mostly carry the same
    // keys at the same version from the same writer: such a run shares one text instead of writing
    // and holding one for every record.
    QByteArray storedForm(const SyncEntryHistory& entry);

    const QString m_localClientId;
    mutable std::mutex m_lock;
    QHash<QString, Stored> m_entries;
    QHash<QString, QList<Rename>> m_renames;
    SyncEntryHistory m_lastStored; // and its stored form
    QByteArray m_lastStoredForm;
};
