#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class BaseSchema;
class ManagedObject;
class ManagedObjectContext;
class SyncHistoryCache;

// The records whose uid every computer knows beforehand: the shared settings, this computer's own
// settings and the default document type. The main context makes one of them as soon as someone
// asks for it, also while a read pass is bringing the library's record of that uid; had the pass
// saved its own, the library would hold two records with one uid. So the pass hands the records of
// these uids that it made over to the main context, on the main context's queue, where nothing can
// make one in between: each becomes the main context's record of its uid, or merges into the one
// made meanwhile. There the library's values replace the defaults it was made with, and what was
// set on it since merges key by key as every computer merges (the later stamp wins).
class SyncFixedRecords
{
public:
    explicit SyncFixedRecords(QString localClientId);

    // The fixed uids (the device id read now).
    static QStringList uids();

    // On the pass's context queue, before it saves: the records made there with a fixed uid leave
    // it, their values kept for handOver().
    void takeOut(ManagedObjectContext& pass);
    // takeOut() for the records of `inserted`, the pass's insertedObjects() as they stand.
    void takeOut(ManagedObjectContext& pass, const QList<ManagedObject*>& inserted);
    // On the main context's queue: each record taken out becomes the main context's record of its
    // uid, or merges into the record there. Taken as a merge, so nothing of it is sent again, but
    // for the library's values that replace the record's defaults: every computer holds those
    // defaults from this computer's first save of the record, so they are sent as a change.
    void handOver(ManagedObjectContext& main, SyncHistoryCache& history);
    // After the main context's save: the records handOver() made there read as the store holds
    // them (every scalar with its value), as had they come from the store.
    void readBack(ManagedObjectContext& main);
    bool isEmpty() const { return m_taken.isEmpty(); }

private:
    struct Taken
    {
        QString entityName;
        QString uid;
        QVariantMap values;
    };
    void mergeInto(BaseSchema& held, const Taken& taken, SyncHistoryCache& history) const;

    QString m_localClientId;
    QList<Taken> m_taken;
    QList<ManagedObject*> m_made;
};
