#pragma once

#include "sync/SyncAssetInfo.h"
#include "sync/SyncEntityCache.h"
#include "sync/SyncEntryHistory.h"
#include "sync/SyncEnvironment.h"
#include "sync/SyncFileCoordinator.h"
#include "sync/SyncHistoryCache.h"
#include "sync/SyncLibraryHost.h"
#include "sync/SyncNameMaps.h"
#include "sync/SyncReadPass.h"
#include "sync/SyncStatus.h"
#include "sync/SyncTransactionStore.h"
#include "sync/SyncTriggers.h"

#include "store/ManagedObjectContext.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class BaseSchema;
class OperationQueue;
class SyncAssetConflicts;
class SyncConflictScan;
class SyncFilePresenter;
class SyncLocalChangeCollector;
class SyncOutbox;
class SyncOwnAssets;
class SyncStatusHolder;
struct SyncOperationParts;
struct SyncReadResult;

// Where a new asset file of this computer goes.
struct SyncNewAsset
{
    QString clientId;
    qint64 index = 0;
    QString path;      // empty: the number has no place for a file (it stays used)
    QString reference; // the asset URL naming it
};

// The sync engine of one open library: it knows the package, this computer's client id in it and
// the per-device folder, holds the sync status and the records' version bookkeeping, turns the
// saves of the library's main context into transaction files of this computer and merges the
// transaction files of the other computers into the store.
//
// Status and version bookkeeping are shared by the main thread (saves) and the read pass (its own
// queue); the status is only touched under its holder's lock, and transaction and asset numbers are
// given out under it; the bookkeeping has a lock of its own (SyncHistoryCache). The engine builds
// its parts with the narrow pieces each one uses.
class SyncDataObserverCRDT : public std::enable_shared_from_this<SyncDataObserverCRDT>,
                             public SyncReadPass,
                             private SyncTriggers::Reads
{
public:
    // The engine is shared: read operations keep it alive until they end, also after the library
    // has closed.
    static std::shared_ptr<SyncDataObserverCRDT>
    create(SyncLibraryHost& host, bool forceRebuild, const QString& dataFolder = {}, SyncEnvironment environment = {});

    // Builds the engine for the host's package. `dataFolder` is the folder that holds the
    // per-device folders (empty: the user's data folder). With `forceRebuild` the per-device
    // folder is deleted and the store is rebuilt from the package. Every file of the package, the
    // status and the outbox is reached through the environment's file system, and the triggers
    // wait on its clock. Throws XLogThrowException when the host has no package or the per-device
    // folder cannot be named.
    SyncDataObserverCRDT(SyncLibraryHost& host, bool forceRebuild, const QString& dataFolder = {},
                         SyncEnvironment environment = {});
    ~SyncDataObserverCRDT();
    SyncDataObserverCRDT(const SyncDataObserverCRDT&) = delete;
    SyncDataObserverCRDT& operator=(const SyncDataObserverCRDT&) = delete;

    SyncLibraryHost& library() const { return m_host; }
    const QString& packagePath() const { return m_packagePath; }
    const QString& workspaceId() const { return m_workspaceId; }
    QString localClientId() const;
    // A change of `folder`, this computer's client folder or one below it, shows another computer
    // writing as the same client (main thread).
    bool ownFolderShowsAnotherWriter(const QString& folder) const;
    const QString& extForStorage() const { return m_extForStorage; }
    const QString& localStorageFolder() const { return m_localStorageFolder; }
    const QString& statusFileUrl() const { return m_statusFileUrl; }
    // The per-device store file the library opens.
    QString localDatabaseUrl() const;
    const QString& transactionsFolderUrl() const { return m_transactionsFolder; }
    QString localChangesFolderUrl() const;
    const QString& filesFolderUrl() const { return m_filesFolder; }
    bool freshBuild() const override { return m_freshBuild; }
    int syncRound() const { return m_syncRound; }

    // Attaches the engine to the library's main context (saves become transactions, change events
    // refresh the windows) and to the file watcher; publishes transactions a crash left behind.
    void addObservers();
    // Detaches everything, stops the triggers and lets the queued writes end (the library closes).
    void stop();

    // --- Status and bookkeeping (any thread, under the engine's lock) ---
    SyncStatus statusCopy() const;
    // Runs `change` on the status under the lock.
    void updateStatus(const std::function<void(SyncStatus&)>& change);
    // Writes the current status to the status file, in call order, from the write queue.
    void saveStatus();
    // The next asset number of this computer, recorded in the status (and saved) before it is used;
    // a number whose file is in the package already is passed.
    qint64 allocateAssetIndex();
    // The client, number (as allocateAssetIndex gives it), file and asset URL of a new asset file
    // with the content `info` describes; this run remembers it as the content it writes there.
    SyncNewAsset newAssetPlace(const AssetInfo& info);

    // The records' version bookkeeping (any thread).
    SyncHistoryCache& historyCache() { return *m_history; }

    // --- Read side ---
    // The remote read pass into `moc` (the read operation's private context), which it never
    // saves; nothing of it reaches the status here. A pass while another is active does nothing
    // (its result has not `ran`).
    SyncReadResult applyRemoteChanges(ManagedObjectContext& moc) override;
    // What a new read operation works with; it holds the engine until the operation ends.
    SyncOperationParts readOperationParts() override;

    // Greater than 0 while merged changes are handed to the main context.
    std::atomic<int> isRemoteChangesMode{0};

    // --- Triggers ---
    SyncTriggers& triggers() { return *m_triggers; }
    void triggerSyncImmediate(const QString& reason = {});

    // --- Pieces ---
    const SyncNameMaps& maps() const { return SyncNameMaps::shared(); }
    SyncFileCoordinator& files() { return *m_files; }
    FileSystem& fileSystem() const { return *m_fileSystem; }
    const std::shared_ptr<Clock>& clock() const { return m_clock; }
    SyncTransactionStore& transactionStore() { return *m_transactions; }
    OperationQueue& queue() { return *m_queue; }
    OperationQueue& syncQueue() { return *m_syncQueue; }
    SyncOutbox& outbox() { return *m_outbox; }
    // Where the read pass looks for conflict copies; the file watcher reports changes to it.
    SyncConflictScan& conflictScan() { return *m_conflictScan; }

    void setFreshBuildDone() override { m_freshBuild = false; }

    // The per-device format: "status-5.json", "database-5.sqlite" and the status's databaseVersion.
    static constexpr int kDatabaseVersion = 5;

private:
    void decideFreshBuild(bool forceRebuild, const std::optional<SyncStatus>& status);
    // The client and the next asset number of this computer, taken together under the status lock.
    std::pair<QString, qint64> allocateAsset();
    // After a read pass: documents whose asset file another computer's version replaced get their
    // bytes back in a new file (see SyncAssetConflicts), pointed to on the main thread.
    void mendReplacedAssets(ManagedObjectContext& moc);
    // The values of the transaction `data` that were recorded as written by client `from` count as
    // written by `to`; the records' stored bookkeeping takes it in the next read pass.
    void renameWriter(const QByteArray& data, const QString& from, const QString& to);
    // Writes the bookkeeping of the records renameWriter changed into `moc` (read pass).
    void storeRenamedWriters(ManagedObjectContext& moc);
    [[nodiscard]] bool beginReadPass();
    std::weak_ptr<const void> lifetime() const override { return weak_from_this(); }

    SyncLibraryHost& m_host;
    std::shared_ptr<FileSystem> m_fileSystem;
    std::shared_ptr<Clock> m_clock;
    QString m_computer;
    QString m_packagePath;
    QString m_workspaceId;
    QString m_previousWriterSession; // of the writer's mark this run found its client folder with
    QString m_extForStorage;
    QString m_dataFolder;
    QString m_localStorageFolder;
    QString m_statusFileUrl;
    QString m_transactionsFolder;
    QString m_filesFolder;

    std::unique_ptr<SyncStatusHolder> m_status;
    std::unique_ptr<SyncHistoryCache> m_history;

    SyncEntityCache m_entityCache; // read pass only
    std::mutex m_renamedLock;
    QSet<QString> m_renamedRecords; // uids whose stored bookkeeping still names the old writer
    std::atomic<bool> m_freshBuild{false};
    std::atomic<bool> m_syncActive{false};
    int m_syncRound = 0;
    std::atomic<int> m_operationCount{0};

    std::unique_ptr<SyncFileCoordinator> m_files;
    std::unique_ptr<SyncTransactionStore> m_transactions;
    std::unique_ptr<OperationQueue> m_queue;
    std::unique_ptr<OperationQueue> m_syncQueue;
    std::unique_ptr<SyncOutbox> m_outbox;
    std::unique_ptr<SyncLocalChangeCollector> m_collector;
    std::unique_ptr<SyncTriggers> m_triggers;
    std::unique_ptr<SyncConflictScan> m_conflictScan;
    std::unique_ptr<SyncOwnAssets> m_ownAssets;
    std::unique_ptr<SyncAssetConflicts> m_assetConflicts;
    std::unique_ptr<SyncFilePresenter> m_presenter;
    ManagedObjectContextPtr m_observedContext;
    QList<int> m_contextObserverTokens;
};
