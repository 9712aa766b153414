#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class ManagedObjectContext;
class SyncHistoryCache;

// A read pass decides each key against the value and stamp it met in the main context, merges in a
// private child of it and hands the child's records to it only at its end. Meanwhile this computer
// may change the same records in the main context: saved, such a change carries a stamp above the
// one the pass met; not saved yet, it gets one at its save. Either way it is newer than what the
// pass took, and the other computers will settle on it, so the pass must not hand over its own
// value in its place (this computer alone would hold the older value, under the newer stamp).
//
// Called with both contexts held (on the main thread, inside the child's queue), just before the
// child's save: each key of a record the pass changed that the main context holds newer takes the
// main context's value again, entry by entry for the attributes that hold a set of entries; every
// record the pass changed takes the bookkeeping the cache holds now.
class SyncLaterLocalValues
{
public:
    SyncLaterLocalValues(SyncHistoryCache& history, QString localClientId);

    // Returns how many keys kept the main context's value. `beaten`: uid -> history keys whose
    // value a save stamped above the pass's while the pass stored the record (so the record's
    // bookkeeping holds that save's stamp already).
    int keepIn(ManagedObjectContext& pass, ManagedObjectContext& main,
               const QHash<QString, QStringList>& beaten = {}) const;

private:
    SyncHistoryCache& m_history;
    const QString m_localClientId;
};
