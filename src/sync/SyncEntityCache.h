#pragma once

#include <QHash>
#include <QString>

class BaseSchema;
class ManagedObjectContext;

// The records a read pass has met, by uid, so that each change of a record costs no fetch. It is
// emptied at the start of every pass. In a fresh build the store was just emptied, so it is not
// asked for records the cache does not hold (unless it held records when the pass started).
class SyncEntityCache
{
public:
    // Empties the cache for a new pass on `moc`.
    void startPass(ManagedObjectContext& moc, bool freshBuild);

    // The record with this uid: from the cache, else (unless a fresh build began on an empty
    // store) from the store, deleted records included; a record found is kept.
    BaseSchema* find(const QString& uid, ManagedObjectContext& moc);
    void insert(const QString& uid, BaseSchema* record);
    // Room for `count` records more, for a pass that knows about how many it will meet.
    void reserve(qsizetype count) { m_records.reserve(m_records.size() + count); }
    // find(), and when that finds nothing, the record `make()` gives, kept unless null: the uid is
    // looked up in the cache once either way (a rebuild meets almost every uid for the first time).
    template <class Make>
    BaseSchema* findOrMake(const QString& uid, ManagedObjectContext& moc, Make&& make)
    {
        BaseSchema*& slot = m_records[uid]; // neither the store nor `make` touches the cache
        if (!slot && m_askStore)
            slot = fromStore(uid, moc);
        if (!slot)
            slot = make();
        return slot;
    }

private:
    BaseSchema* fromStore(const QString& uid, ManagedObjectContext& moc);

    QHash<QString, BaseSchema*> m_records;
    bool m_askStore = true;
};
