#include "sync/SyncDataObserverCRDT.h"

#include "sync/SyncDeviceId.h"
#include "sync/SyncFilePresenter.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncJsonValue.h"
#include "sync/SyncLocalChangeCollector.h"
#include "sync/SyncLocalStorage.h"
#include "sync/SyncOutbox.h"
#include "sync/SyncTriggers.h"

#include "model/BaseSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"
#include "foundation/XLogThrowException.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Deletes the per-device folder after checking that it lies directly inside the data folder: its
// name comes in part from the package, which other computers write.
void removePerDeviceFolder(const QString& folder, const QString& dataFolder)
{
    const QFileInfo info(folder);
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()))
        return;
    if (info.isSymLink()) {
        QFile::remove(folder);
        return;
    }
    QDir(folder).removeRecursively();
}

} // namespace

std::shared_ptr<SyncDataObserverCRDT> SyncDataObserverCRDT::create(SyncLibraryHost& host, bool forceRebuild,
                                                                   const QString& dataFolder)
{
    return std::make_shared<SyncDataObserverCRDT>(host, forceRebuild, dataFolder);
}

SyncDataObserverCRDT::SyncDataObserverCRDT(SyncLibraryHost& host, bool forceRebuild, const QString& dataFolder)
    : m_host(host),
      m_dataFolder(dataFolder.isEmpty() ? localDataFolder() : dataFolder),
      m_queue(std::make_unique<OperationQueue>(QStringLiteral("sync writes"), 1)),
      m_syncQueue(std::make_unique<OperationQueue>(QStringLiteral("sync reads"), 1))
{
    const QString package = host.packagePath();
    if (package.isEmpty())
        throw XLogThrowException::logged(QStringLiteral("Library URL is nil"));
    m_packagePath = QDir::cleanPath(QFileInfo(package).absoluteFilePath());
    MuraLogger::info(QStringLiteral("#sync init ") + m_packagePath);
    m_freshBuild = forceRebuild;

    const auto info = readInfoFile(infoFileURL(m_packagePath));
    // The workspace id names a folder that a rebuild deletes: one that is not an identifier is
    // treated like a missing identity.
    const bool infoUsable = info && isSyncIdentifier(info->workspaceId);
    m_workspaceId = infoUsable ? info->workspaceId : zqUUID();
    m_extForStorage = infoUsable ? transactionFileExtension(info) : QStringLiteral(".dat");

    const auto hash = localWorkspaceHash(m_workspaceId, m_packagePath);
    if (!hash)
        throw XLogThrowException::logged(QStringLiteral("Could not create location hash"));
    m_localStorageFolder = m_dataFolder + QLatin1Char('/') + *hash;
    m_statusFileUrl = m_localStorageFolder + QLatin1Char('/') + kSyncStatusFileName;

    const auto status = readSyncStatus(m_statusFileUrl);
    decideFreshBuild(forceRebuild, status);
    if (m_freshBuild) {
        MuraLogger::info(QStringLiteral("Force rebuild"));
        removePerDeviceFolder(m_localStorageFolder, m_dataFolder);
        m_status = createSyncStatus(m_statusFileUrl, localLibraryUrl(m_packagePath));
    } else {
        m_status = *status;
    }

    // A package left without its identity would get a new workspace id at every opening, so the
    // opening fails instead (the write has logged why).
    if (!infoUsable && !writeNewInfoFile(infoFileURL(m_packagePath), m_workspaceId, m_status.localClientId, syncDeviceId()))
        throw XLogThrowException::logged(QStringLiteral("Could not write ") + infoFileURL(m_packagePath));

    m_transactionsFolder = m_packagePath + QStringLiteral("/transactions");
    m_filesFolder = m_packagePath + QStringLiteral("/assets");
    m_files = std::make_unique<SyncFileCoordinator>(m_localStorageFolder + QStringLiteral(".lock"));
    m_transactions = std::make_unique<SyncTransactionStore>(m_packagePath, m_extForStorage, *m_files);
    m_outbox = std::make_unique<SyncOutbox>(*this, m_localStorageFolder + QStringLiteral("/outbox"));
    m_collector = std::make_unique<SyncLocalChangeCollector>(*this);
    m_triggers = std::make_unique<SyncTriggers>(*this);

    MuraLogger::info(QStringLiteral("#sync init ready url=") + m_packagePath + QStringLiteral(", firstRun=") +
                     boolText(forceRebuild) + QStringLiteral(", workspaceId=") + m_workspaceId +
                     QStringLiteral(", localStorageUrl=") + m_localStorageFolder + QStringLiteral(", clientId=") +
                     m_status.localClientId + QStringLiteral(", localIndex=") + QString::number(m_status.localIndex));
}

SyncDataObserverCRDT::~SyncDataObserverCRDT()
{
    stop();
    m_queue->waitUntilAllOperationsAreFinished();
}

void SyncDataObserverCRDT::decideFreshBuild(bool forceRebuild, const std::optional<SyncStatus>& status)
{
    if (forceRebuild)
        m_freshBuild = true;
    if (!status) {
        m_freshBuild = true;
        return;
    }
    if (status->databaseVersion != kDatabaseVersion) {
        MuraLogger::info(QStringLiteral("#sync Database format changed from ") +
                         QString::number(status->databaseVersion) + QStringLiteral(" to ") +
                         QString::number(kDatabaseVersion));
        m_freshBuild = true;
    }
    if (!QFileInfo::exists(localDatabaseUrl())) {
        MuraLogger::info(QStringLiteral("#sync Database does not exist, creating"));
        m_freshBuild = true;
    }
    // A client id that is not an identifier cannot name this computer's folders.
    if (!isSyncIdentifier(status->localClientId))
        m_freshBuild = true;
}

QString SyncDataObserverCRDT::localClientId() const
{
    std::lock_guard guard(m_lock);
    return m_status.localClientId;
}

QString SyncDataObserverCRDT::localDatabaseUrl() const
{
    return m_localStorageFolder + QLatin1Char('/') + kSyncDatabaseFileName;
}

QString SyncDataObserverCRDT::localChangesFolderUrl() const
{
    return m_transactionsFolder + QLatin1Char('/') + localClientId();
}

void SyncDataObserverCRDT::addObservers()
{
    const ManagedObjectContextPtr moc = m_host.mainContext();
    if (!moc) {
        MuraLogger::debug(QStringLiteral("Skipping observer setup - MOC has no persistent store coordinator"));
        return;
    }
    if (m_observedContext)
        return;
    m_observedContext = moc;
    m_contextObserverTokens = m_collector->attach(*moc);
    m_outbox->recover(*moc);
    m_outbox->publishReady();
    m_presenter = std::make_unique<SyncFilePresenter>(*this);
}

void SyncDataObserverCRDT::stop()
{
    if (m_triggers)
        m_triggers->stop();
    m_presenter.reset();
    if (m_observedContext) {
        for (int token : std::as_const(m_contextObserverTokens))
            m_observedContext->removeObserver(token);
        m_contextObserverTokens.clear();
        m_observedContext.reset();
    }
}

SyncStatus SyncDataObserverCRDT::statusCopy() const
{
    std::lock_guard guard(m_lock);
    return m_status;
}

void SyncDataObserverCRDT::updateStatus(const std::function<void(SyncStatus&)>& change)
{
    std::lock_guard guard(m_lock);
    change(m_status);
}

void SyncDataObserverCRDT::saveStatus()
{
    // The copy is taken when the write runs, so that a write queued earlier never replaces a newer
    // status (the outbox counts written transactions on the same queue).
    m_queue->addOperation([this] {
        std::optional<QByteArray> data;
        {
            std::lock_guard guard(m_lock);
            data = encodeSyncStatus(m_status);
        }
        if (data && !writeSyncStatusData(m_statusFileUrl, *data))
            MuraLogger::warning(QStringLiteral("#sync Error writing status ") + m_statusFileUrl);
    });
}

qint64 SyncDataObserverCRDT::allocateAssetIndex()
{
    qint64 index = 0;
    {
        std::lock_guard guard(m_lock);
        index = ++m_status.localAssetIndex;
    }
    saveStatus();
    return index;
}

SyncEntryHistory SyncDataObserverCRDT::historyFor(const QString& uid, const BaseSchema& record) const
{
    {
        std::lock_guard guard(m_lock);
        const auto it = m_historyCache.constFind(uid);
        if (it != m_historyCache.constEnd())
            return *it;
    }
    return SyncEntryHistory::fromStored(record.integerValue(QStringLiteral("syncTime_")),
                                        record.dataValue(QStringLiteral("syncHistory_")));
}

SyncEntryHistory SyncDataObserverCRDT::storeHistory(const QString& uid, const SyncEntryHistory& entry)
{
    // The save on the main thread and the read pass may both have started from the same entry;
    // what each recorded is kept, key by key the higher version.
    std::lock_guard guard(m_lock);
    auto it = m_historyCache.find(uid);
    if (it == m_historyCache.end()) {
        m_historyCache.insert(uid, entry);
        return entry;
    }
    SyncEntryHistory& merged = *it;
    merged.version = std::max(merged.version, entry.version);
    for (auto key = entry.history.constBegin(); key != entry.history.constEnd(); ++key) {
        const auto mine = syncjson::integer(key.value());
        const auto theirs = merged.versionOf(key.key());
        bool take = !theirs || (mine && *mine > *theirs);
        if (!take && mine && *mine == *theirs) {
            // Both hold the key at one version from two writers (a merge settled a tie while the
            // other entry was made): the merge only ever moves a tie towards the writer whose id
            // sorts first, so that writer's value is the one the record holds.
            const QString& local = m_status.localClientId;
            take = entry.writerOf(key.key()).value_or(local) < merged.writerOf(key.key()).value_or(local);
        }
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

void SyncDataObserverCRDT::clearHistoryCache()
{
    std::lock_guard guard(m_lock);
    m_historyCache.clear();
}

BaseSchema* SyncDataObserverCRDT::cachedObject(const QString& uid, ManagedObjectContext& moc)
{
    if (BaseSchema* cached = m_entityCache.value(uid))
        return cached;
    if (m_freshBuild && !m_freshStoreHasRecords)
        return nullptr;
    BaseSchema* record = BaseSchema::zqGetRecordForce<BaseSchema>(&moc, uid);
    if (record)
        m_entityCache.insert(uid, record);
    return record;
}

void SyncDataObserverCRDT::cacheObject(const QString& uid, BaseSchema* record)
{
    m_entityCache.insert(uid, record);
}

void SyncDataObserverCRDT::clearEntityCache()
{
    m_entityCache.clear();
}

void SyncDataObserverCRDT::triggerSyncImmediate(const QString& reason)
{
    m_triggers->triggerSyncExecute(reason.isEmpty() ? QStringLiteral("Sync immediate") : reason);
}

bool SyncDataObserverCRDT::beginReadPass()
{
    if (m_syncActive.exchange(true)) {
        MuraLogger::warning(QStringLiteral("#sync #read is already active"));
        return false;
    }
    ++m_syncRound;
    return true;
}

void SyncDataObserverCRDT::noteStoreContents(ManagedObjectContext& moc)
{
    // A fresh build normally starts from an empty store and then never asks it for records; a
    // store that already holds some (records made before the first read ended) is asked.
    FetchRequest request(QString::fromUtf16(BaseSchema::kEntityName));
    request.fetchLimit = 1;
    m_freshStoreHasRecords = moc.countForFetchRequest(request).value_or(1) > 0;
}

void SyncDataObserverCRDT::endReadPass()
{
    m_syncActive = false;
}
