#include "sync/SyncHistoryCache.h"

#include "model/AttributeKeys.h"
#include "model/BaseSchema.h"

#include <algorithm>
#include <optional>

SyncEntryHistory SyncHistoryCache::historyFor(const QString& uid, const BaseSchema& record) const
{
    {
        std::lock_guard guard(m_lock);
        const auto it = m_entries.constFind(uid);
        if (it != m_entries.constEnd())
            return SyncEntryHistory::fromStored(it->version, it->history);
    }
    SyncEntryHistory stored =
        SyncEntryHistory::fromStored(record.integerValue(attr::syncTime_), record.dataValue(attr::syncHistory_));
    std::lock_guard guard(m_lock);
    applyRenames(uid, stored);
    return stored;
}

void SyncHistoryCache::applyRenames(const QString& uid, SyncEntryHistory& entry) const
{
    if (m_renames.isEmpty())
        return;
    const auto renames = m_renames.constFind(uid);
    if (renames == m_renames.constEnd())
        return;
    for (SyncEntryHistory::Key& key : entry.keys)
        for (const Rename& rename : *renames)
            if (entry.stampOf(key.name, m_localClientId) == SyncStamp{rename.version, rename.from})
                key.writer = rename.to;
}

void SyncHistoryCache::renameWriter(const QString& uid, qint64 version, const QString& from, const QString& to)
{
    std::lock_guard guard(m_lock);
    m_renames[uid].append({version, from, to});
    const auto it = m_entries.find(uid);
    if (it == m_entries.end())
        return;
    SyncEntryHistory entry = SyncEntryHistory::fromStored(it->version, it->history);
    applyRenames(uid, entry);
    *it = {entry.version, entry.storedHistory()};
}

SyncEntryHistory SyncHistoryCache::store(const QString& uid, const SyncEntryHistory& given, QByteArray* storedForm)
{
    // The save on the main thread and the read pass may both have started from the same entry;
    // what each recorded is kept, key by key the value whose stamp wins, as the merge decides.
    std::lock_guard guard(m_lock);
    // Copied only for a record whose writer was renamed: a rebuild stores every record once.
    std::optional<SyncEntryHistory> renamed;
    if (m_renames.contains(uid)) {
        renamed = given;
        applyRenames(uid, *renamed);
    }
    const SyncEntryHistory& entry = renamed ? *renamed : given;
    const qsizetype before = m_entries.size();
    Stored& slot = m_entries[uid]; // one lookup: a rebuild stores each record once
    if (m_entries.size() != before) {
        slot = {entry.version, this->storedForm(entry)};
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
    slot = {merged.version, this->storedForm(merged)};
    if (storedForm)
        *storedForm = slot.history;
    return merged;
}

namespace {

// Whether two lists of keys are written alike: the same names, writers and versions of the same
// type (a version 1 and a version 1.0 compare equal as values but are written differently).
bool sameKeys(const std::vector<SyncEntryHistory::Key>& a, const std::vector<SyncEntryHistory::Key>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const auto& x, const auto& y) {
        return x.name == y.name && x.writer == y.writer && x.version.metaType() == y.version.metaType()
               && x.version == y.version;
    });
}

} // namespace

QByteArray SyncHistoryCache::storedForm(const SyncEntryHistory& entry)
{
    // The stored form holds the keys alone: the record's version is stored beside it.
    if (m_lastStoredForm.isNull() || !sameKeys(entry.keys, m_lastStored.keys)) {
        m_lastStored.keys = entry.keys;
        m_lastStoredForm = entry.storedHistory();
    }
    return m_lastStoredForm;
}

void SyncHistoryCache::clear()
{
    // The renames stay: the records' stored bookkeeping may not have taken them yet.
    std::lock_guard guard(m_lock);
    m_entries.clear();
}

void SyncHistoryCache::reserve(qsizetype count)
{
    std::lock_guard guard(m_lock);
    m_entries.reserve(m_entries.size() + count);
}
