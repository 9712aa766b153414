#include "sync/SyncHistoryCache.h"

#include "model/AttributeKeys.h"
#include "model/BaseSchema.h"

SyncEntryHistory SyncHistoryCache::historyFor(const QString& uid, const BaseSchema& record) const
{
    {
        std::lock_guard guard(m_lock);
        const auto it = m_entries.constFind(uid);
        if (it != m_entries.constEnd())
            return SyncEntryHistory::fromStored(it->version, it->history);
    }
    return SyncEntryHistory::fromStored(record.integerValue(attr::syncTime_), record.dataValue(attr::syncHistory_));
}

SyncEntryHistory SyncHistoryCache::store(const QString& uid, const SyncEntryHistory& entry, QByteArray* storedForm)
{
    // The save on the main thread and the read pass may both have started from the same entry;
    // what each recorded is kept, key by key the value whose stamp wins, as the merge decides.
    std::lock_guard guard(m_lock);
    const qsizetype before = m_entries.size();
    Stored& slot = m_entries[uid]; // one lookup: a rebuild stores each record once
    if (m_entries.size() != before) {
        slot = {entry.version, entry.storedHistory()};
        if (storedForm)
            *storedForm = slot.history;
        return entry;
    }
    SyncEntryHistory merged = SyncEntryHistory::fromStored(slot.version, slot.history);
    merged.version = std::max(merged.version, entry.version);
    for (const SyncEntryHistory::Key& key : entry.keys) {
        if (!key.version.isValid())
            continue;
        const auto mine = entry.stampOf(key.name, m_localClientId);
        const auto theirs = merged.stampOf(key.name, m_localClientId);
        // An entry without a version for the key only fills a gap; an equal stamp changes nothing.
        const bool take = mine ? mine != theirs && mine->winsOver(theirs) : !theirs;
        if (take)
            merged.setKey(key.name, key.version, key.writer); // the writer belongs to the version it wrote
    }
    slot = {merged.version, merged.storedHistory()};
    if (storedForm)
        *storedForm = slot.history;
    return merged;
}

void SyncHistoryCache::clear()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
}

void SyncHistoryCache::reserve(qsizetype count)
{
    std::lock_guard guard(m_lock);
    m_entries.reserve(m_entries.size() + count);
}
