#pragma once

#include "store/ChangeSet.h"

#include <QList>
#include <QVariantMap>

class BaseSchema;
class ManagedObjectContext;
class SyncDataObserverCRDT;

// Turns the saves of the library's main context into transactions of this computer and refreshes
// the windows after every change event of that context.
//
// A transaction is made when the context is about to save (the changed records get their new
// versions in the same save) and goes out only after the save succeeded, so the package never holds
// a change the store lost. Keys whose latest change came from the merge of other computers' changes
// are never sent again.
class SyncLocalChangeCollector
{
public:
    explicit SyncLocalChangeCollector(SyncDataObserverCRDT& engine);

    // Observes the context's will-save, did-save and change events; gives the observer tokens.
    QList<int> attach(ManagedObjectContext& moc);

    // Builds the change records of a save, stamps the records and stages the transaction.
    void collectLocalChanges(ManagedObjectContext& moc, const ChangeSet& changes);
    // Posts the refresh notifications of one change event (local or merged) and clears the
    // library's change count.
    void postRefresh(const ChangeSet& changes);

private:
    // The change record of one inserted or updated record, or nothing when no key is to be sent.
    std::optional<QVariantMap> changeForRecord(BaseSchema& record, const ObjectChange& change, qint64 now);

    SyncDataObserverCRDT& m_engine;
};
