#include "sync/SyncHistoryCache.h"

#include "model/BaseSchema.h"

SyncEntryHistory SyncHistoryCache::historyFor(const QString& uid, const BaseSchema& record) const
{
    {
        std::lock_guard guard(m_lock);
        const auto it = m_entries.constFind(uid);
        if (it != m_entries.constEnd())
            return *it;
    }
    return SyncEntryHistory::fromStored(record.integerValue(QStringLiteral("syncTime_")),
                                        record.dataValue(QStringLiteral("syncHistory_")));
}

SyncEntryHistory SyncHistoryCache::store(const QString& uid, const SyncEntryHistory& entry)
{
    // The save on the main thread and the read pass may both have started from the same entry;
    // what each recorded is kept, key by key the value whose stamp wins, as the merge decides.
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(uid);
    if (it == m_entries.end()) {
        m_entries.insert(uid, entry);
        return entry;
    }
    SyncEntryHistory& merged = *it;
    merged.version = std::max(merged.version, entry.version);
    for (auto key = entry.history.constBegin(); key != entry.history.constEnd(); ++key) {
        const auto mine = entry.stampOf(key.key(), m_localClientId);
        const auto theirs = merged.stampOf(key.key(), m_localClientId);
        // An entry without a version for the key only fills a gap; an equal stamp changes nothing.
        const bool take = mine ? mine != theirs && mine->winsOver(theirs) : !theirs;
        if (take) {
            // The writer belongs to the version it wrote.
            merged.history.insert(key.key(), key.value());
            if (const auto writer = entry.writerOf(key.key()))
                merged.writers.insert(key.key(), *writer);
            else
                merged.writers.remove(key.key());
        }
    }
    return merged;
}

void SyncHistoryCache::clear()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
}
