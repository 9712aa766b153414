#pragma once

#include "store/ChangeSet.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

class BaseSchema;
class ManagedObjectContext;
class SyncHistoryCache;
class SyncLibraryHost;
class SyncNameMaps;
class SyncOutbox;
class SyncStatusHolder;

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
    // Transactions go into `outbox`; `remoteChangesMode` is the engine's counter of merges being
    // handed to the main context (for the log). The changed keys are recorded as written by the
    // client that `status` names at the save (it changes when another computer is found writing as
    // the same client).
    SyncLocalChangeCollector(SyncHistoryCache& history, const SyncNameMaps& maps, SyncLibraryHost& host,
                             SyncOutbox& outbox, const std::atomic<int>& remoteChangesMode,
                             const SyncStatusHolder& status);

    // Observes the context's will-save, did-save and change events; gives the observer tokens. The
    // refresh that runs later on the main thread calls the host only while `lifetime` lasts.
    QList<int> attach(ManagedObjectContext& moc, std::weak_ptr<const void> lifetime);

    // Builds the change records of a save, stamps the records and stages the transaction.
    void collectLocalChanges(ManagedObjectContext& moc, const ChangeSet& changes);
    // Posts the refresh notifications of one change event (local or merged) and clears the
    // library's change count.
    void postRefresh(const ChangeSet& changes);

private:
    // The change record of one inserted or updated record, or nothing when no key is to be sent.
    std::optional<QVariantMap> changeForRecord(BaseSchema& record, const ObjectChange& change, qint64 now,
                                               const QString& writer);
    // A record removed from the store stays as a deleted record with its last values and versions.
    void keepDeletedRecord(ManagedObjectContext& moc, const ObjectChange& change, qint64 version,
                           const QByteArray& history);

    SyncHistoryCache& m_history;
    const SyncNameMaps& m_maps;
    SyncLibraryHost& m_host;
    SyncOutbox& m_outbox;
    const std::atomic<int>& m_remoteChangesMode;
    const SyncStatusHolder& m_status;
    std::weak_ptr<const void> m_lifetime;
};
