#include "sync/SyncDataObserverCRDT.h"

#include "model/AttributeKeys.h"
#include "model/BaseSchema.h"
#include "sync/SyncAssetConflicts.h"
#include "sync/SyncAssetUrl.h"
#include "sync/SyncChangeRecord.h"
#include "sync/SyncComputerId.h"
#include "sync/SyncConflictCopies.h"
#include "sync/SyncConflictScan.h"
#include "sync/SyncDeviceId.h"
#include "sync/SyncFilePresenter.h"
#include "sync/SyncHistoryCache.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncLocalChangeCollector.h"
#include "sync/SyncLocalStorage.h"
#include "sync/SyncOperation.h"
#include "sync/SyncOutbox.h"
#include "sync/SyncOwnAssets.h"
#include "sync/SyncRemoteReader.h"
#include "sync/SyncStatusHolder.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTriggers.h"

#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"
#include "foundation/XLogThrowException.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Deletes the per-device folder after checking that it lies directly inside the data folder: its
// name comes in part from the package, which other computers write.
void removePerDeviceFolder(const QString& folder, const QString& dataFolder, FileSystem& files)
{
    const QFileInfo info(folder);
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()))
        return;
    // A link is removed, not the folder it leads to.
    if (const FileResult<void> removed = files.remove(folder); !removed.ok())
        MuraLogger::warning(QStringLiteral("#sync ") + removed.error().message);
}

} // namespace

std::shared_ptr<SyncDataObserverCRDT> SyncDataObserverCRDT::create(SyncLibraryHost& host, bool forceRebuild,
                                                                   const QString& dataFolder,
                                                                   SyncEnvironment environment)
{
    return std::make_shared<SyncDataObserverCRDT>(host, forceRebuild, dataFolder, std::move(environment));
}

SyncDataObserverCRDT::SyncDataObserverCRDT(SyncLibraryHost& host, bool forceRebuild, const QString& dataFolder,
                                           SyncEnvironment environment)
    : m_host(host),
      m_fileSystem(environment.files ? std::move(environment.files) : FileSystem::local()),
      m_clock(environment.clock ? std::move(environment.clock) : Clock::system()),
      m_computer(environment.computer.isEmpty() ? syncComputerId() : environment.computer),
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

    const auto info = readInfoFile(infoFileURL(m_packagePath), *m_fileSystem);
    // The workspace id names a folder that a rebuild deletes: one that is not an identifier is
    // treated like a missing identity.
    const bool infoUsable = info && isSyncIdentifier(info->workspaceId);
    // Only a package that holds nothing yet gets a new identity; one that the cloud folder is still
    // delivering is opened once its own has arrived.
    if (!infoUsable && syncPackageAwaitsIdentity(m_packagePath, *m_fileSystem))
        throw XLogThrowException::logged(QStringLiteral("#sync The library is not complete yet: ")
                                         + infoFileURL(m_packagePath) + QStringLiteral(" has not arrived"));
    m_workspaceId = infoUsable ? info->workspaceId : zqUUID();
    m_extForStorage = infoUsable ? transactionFileExtension(*info) : QStringLiteral(".dat");

    const auto folder = ::localStorageFolder(m_workspaceId, m_packagePath, m_dataFolder);
    if (!folder)
        throw XLogThrowException::logged(QStringLiteral("Could not create location hash"));
    m_localStorageFolder = *folder;
    m_statusFileUrl = m_localStorageFolder + QLatin1Char('/') + kSyncStatusFileName;

    const auto status = readSyncStatus(m_statusFileUrl, *m_fileSystem);
    decideFreshBuild(forceRebuild, status);
    SyncStatus current;
    if (m_freshBuild) {
        MuraLogger::info(QStringLiteral("Force rebuild"));
        removePerDeviceFolder(m_localStorageFolder, m_dataFolder, *m_fileSystem);
        current =
            createSyncStatus(m_statusFileUrl, localLibraryUrl(m_packagePath), m_workspaceId, m_computer, *m_fileSystem);
    } else {
        current = *status;
        // Recorded from now on in a status written before they were.
        current.workspaceId = m_workspaceId;
        current.computer = m_computer;
    }

    // A package left without its identity would get a new workspace id at every opening, so the
    // opening fails instead (the write has logged why).
    if (!infoUsable
        && !writeNewInfoFile(infoFileURL(m_packagePath), m_workspaceId, current.localClientId, syncDeviceId(),
                             *m_fileSystem))
        throw XLogThrowException::logged(QStringLiteral("Could not write ") + infoFileURL(m_packagePath));
    m_status = std::make_unique<SyncStatusHolder>(current, m_statusFileUrl, *m_fileSystem, *m_queue);

    m_transactionsFolder = m_packagePath + QStringLiteral("/transactions");
    m_filesFolder = m_packagePath + QStringLiteral("/assets");
    m_files = std::make_unique<SyncFileCoordinator>(m_localStorageFolder + QStringLiteral(".lock"), m_fileSystem,
                                                    m_localStorageFolder + QStringLiteral("/tmp"));
    // What interrupted writes of this computer left: in its temporary folder, and (older builds
    // wrote them there) in its own folders of the package, which no other computer writes.
    m_files->removeStaleTemporaries({m_localStorageFolder + QStringLiteral("/tmp"),
                                     m_transactionsFolder + QLatin1Char('/') + current.localClientId,
                                     m_filesFolder + QLatin1Char('/') + current.localClientId});
    m_transactions = std::make_unique<SyncTransactionStore>(m_packagePath, m_extForStorage, *m_files);
    m_outbox = std::make_unique<SyncOutbox>(m_localStorageFolder + QStringLiteral("/outbox"), *m_fileSystem, *m_queue,
                                            *m_transactions, *m_files, *m_status);
    m_outbox->setWriterSession(zqUUID(), m_previousWriterSession);
    m_history = std::make_unique<SyncHistoryCache>(current.localClientId);
    m_collector = std::make_unique<SyncLocalChangeCollector>(*m_history, maps(), m_host, *m_outbox, isRemoteChangesMode,
                                                             *m_status);
    SyncTriggers::Reads& reads = *this;
    m_triggers =
        std::make_unique<SyncTriggers>(reads, *m_syncQueue, m_transactionsFolder, localChangesFolderUrl(), m_clock);
    // Another computer found writing as this one's client: the folder of the new client is this
    // computer's own, the old one is read like any other from the next read on.
    m_outbox->setClientSwitchedHandler([this](const QString& clientId) {
        m_triggers->setOwnFolder(m_transactionsFolder + QLatin1Char('/') + clientId);
    });
    m_outbox->setWriterRenamedHandler(
        [this](const QByteArray& data, const QString& from, const QString& to) { renameWriter(data, from, to); });
    m_triggers->setOwnFolderCheck([this](const QString& folder) { return ownFolderShowsAnotherWriter(folder); });
    m_conflictScan = std::make_unique<SyncConflictScan>(m_packagePath, *m_fileSystem, m_clock);
    m_ownAssets = std::make_unique<SyncOwnAssets>();
    m_assetConflicts = std::make_unique<SyncAssetConflicts>(
        *m_ownAssets, *m_fileSystem, [this](const QByteArray& data, const AssetInfo& info) -> std::optional<QString> {
            const SyncNewAsset place = newAssetPlace(info);
            if (place.path.isEmpty() || !m_files->zqWriteDataAndWait(data, place.path))
                return std::nullopt;
            return place.reference;
        });

    MuraLogger::info(QStringLiteral("#sync init ready url=") + m_packagePath + QStringLiteral(", firstRun=")
                     + boolText(forceRebuild) + QStringLiteral(", workspaceId=") + m_workspaceId
                     + QStringLiteral(", localStorageUrl=") + m_localStorageFolder + QStringLiteral(", clientId=")
                     + current.localClientId + QStringLiteral(", localIndex=") + QString::number(current.localIndex));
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
        MuraLogger::info(QStringLiteral("#sync Database format changed from ")
                         + QString::number(status->databaseVersion) + QStringLiteral(" to ")
                         + QString::number(kDatabaseVersion));
        m_freshBuild = true;
    }
    if (!m_fileSystem->stat(localDatabaseUrl()).exists()) {
        MuraLogger::info(QStringLiteral("#sync Database does not exist, creating"));
        m_freshBuild = true;
    }
    // A client id that is not an identifier cannot name this computer's folders.
    if (!isSyncIdentifier(status->localClientId))
        m_freshBuild = true;
    // A status of another library or another place (copied with a backup or a synced data folder)
    // names another computer's client and its positions: going on with it would write that
    // client's numbers a second time.
    const bool otherWorkspace = !status->workspaceId.isEmpty() && status->workspaceId != m_workspaceId;
    if (otherWorkspace || status->libraryUrl != localLibraryUrl(m_packagePath)) {
        MuraLogger::info(QStringLiteral("#sync Status belongs to another library: workspaceId=") + status->workspaceId
                         + QStringLiteral(", libraryUrl=") + status->libraryUrl);
        m_freshBuild = true;
    }
    // The same for a per-device folder that came along with a home copied or restored onto another
    // computer: the package may lie at the same path there, but the client is the first computer's.
    if (!status->computer.isEmpty() && !m_computer.isEmpty() && status->computer != m_computer) {
        MuraLogger::info(QStringLiteral("#sync Status belongs to another computer: ") + status->computer
                         + QStringLiteral(", this one is ") + m_computer);
        m_freshBuild = true;
    }
    // A computer with the same machine id (a cloned disk), a per-device folder restored from a
    // backup or a system without a machine id: the client folder itself shows that someone wrote
    // past what this status counts. Going on would write that client's numbers a second time, and
    // neither writer would ever read the other's; a client of its own reads them all.
    if (!m_freshBuild) {
        SyncFileCoordinator reader({}, m_fileSystem);
        SyncTransactionStore store(m_packagePath, m_extForStorage, reader);
        const auto mark = store.writerMark(status->localClientId);
        // Two runs that wrote the mark at once leave a conflict copy of it.
        const QStringList copies = store.writerMarkCopySessions(status->localClientId, false);
        const bool twoWriters =
            mark && std::any_of(copies.begin(), copies.end(), [&](const QString& s) { return s != mark->session; });
        if (mark && (mark->next > status->localIndex || twoWriters)) {
            MuraLogger::info(QStringLiteral("#sync Another computer writes as client ") + status->localClientId
                             + QStringLiteral(": its folder is at ") + QString::number(mark->next)
                             + QStringLiteral(", this status at ") + QString::number(status->localIndex));
            m_freshBuild = true;
        } else if (mark) {
            m_previousWriterSession = mark->session;
        }
    }
}

bool SyncDataObserverCRDT::ownFolderShowsAnotherWriter(const QString& folder) const
{
    // Each own publication changes the folder as well: only a conflict copy (of a transaction or of
    // the mark) or a mark of another run counts. The read it starts looks at the marks first and
    // goes on as a client of its own when another run writes as this one's client.
    for (const FileEntry& entry : m_fileSystem->list(folder, ListDepth::children))
        if (entry.stat.isFile() && conflictCopyOriginalName(entry.name))
            return true;
    if (QDir::cleanPath(folder) != QDir::cleanPath(localChangesFolderUrl()))
        return false;
    const auto mark = m_transactions->writerMark(localClientId());
    return mark && m_outbox->isAnotherRunsSession(mark->session);
}

QString SyncDataObserverCRDT::localClientId() const
{
    return m_status->localClientId();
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
    m_contextObserverTokens = m_collector->attach(*moc, weak_from_this());
    m_outbox->recover(*moc);
    m_outbox->publishReady();
    m_presenter =
        std::make_unique<SyncFilePresenter>(m_packagePath, m_transactionsFolder, *m_conflictScan, *m_triggers);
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
    // Saved changes reach the package before stop returns: a read pass that finished a moment ago
    // may still hold this engine, so its destructor is no promise that the writes ran.
    m_queue->waitUntilAllOperationsAreFinished();
}

SyncStatus SyncDataObserverCRDT::statusCopy() const
{
    return m_status->copy();
}

void SyncDataObserverCRDT::updateStatus(const std::function<void(SyncStatus&)>& change)
{
    m_status->update(change);
}

void SyncDataObserverCRDT::saveStatus()
{
    m_status->save();
}

qint64 SyncDataObserverCRDT::allocateAssetIndex()
{
    return allocateAsset().second;
}

std::pair<QString, qint64> SyncDataObserverCRDT::allocateAsset()
{
    QString clientId;
    qint64 index = 0;
    qint64 passed = 0;
    m_status->update([&](SyncStatus& status) {
        clientId = status.localClientId;
        // A number whose file is there already was given out before the status counted it (a stop
        // between the file's write and the status's) or by another computer writing as this client:
        // a store there would replace a document's file. Numbers are never used twice, so skipping
        // one loses nothing.
        for (;;) {
            index = ++status.localAssetIndex;
            const auto path = assetFilePath(m_packagePath, status.localClientId, index, m_extForStorage);
            if (!path || !m_fileSystem->stat(*path).isFile())
                break;
            ++passed;
        }
    });
    if (passed > 0)
        MuraLogger::warning(
            QStringLiteral("#sync Asset numbers up to %1 have files already: %2 passed").arg(index - 1).arg(passed));
    saveStatus();
    return {clientId, index};
}

SyncNewAsset SyncDataObserverCRDT::newAssetPlace(const AssetInfo& info)
{
    const auto [clientId, index] = allocateAsset();
    SyncNewAsset place{clientId, index, {}, assetUrl(clientId, index, info)};
    if (const auto path = assetFilePath(m_packagePath, clientId, index, m_extForStorage)) {
        place.path = *path;
        m_ownAssets->remember(*path, {clientId, index, info.size, info.checksum});
    }
    return place;
}

void SyncDataObserverCRDT::mendReplacedAssets(ManagedObjectContext& moc)
{
    const QList<SyncAssetMove> moves = m_assetConflicts->mend(m_conflictScan->takeKeptBeside(), moc);
    if (moves.isEmpty())
        return;
    // An ordinary change of the documents, saved from the main context like an edit, so that it
    // goes out as this computer's transaction; only while the library lives.
    zqRunOnMainAsync([weak = weak_from_this(), hostLifetime = m_host.hostLifetime(), moves] {
        const std::shared_ptr<SyncDataObserverCRDT> self = weak.lock();
        const std::shared_ptr<const void> host = hostLifetime ? hostLifetime->lock() : nullptr;
        // A stopped engine records no more saves: the change would never go out.
        if (!self || (hostLifetime && !host) || !self->m_observedContext)
            return;
        const ManagedObjectContextPtr main = self->m_host.mainContext();
        if (!main || SyncAssetConflicts::pointDocuments(*main, moves) == 0)
            return;
        if (const auto saved = main->save(); !saved)
            ManagedObjectContext::handleError(saved.error());
    });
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

SyncOperationParts SyncDataObserverCRDT::readOperationParts()
{
    return {shared_from_this(), m_host, *m_status, *m_history, *m_outbox, isRemoteChangesMode, m_operationCount++};
}

void SyncDataObserverCRDT::renameWriter(const QByteArray& data, const QString& from, const QString& to)
{
    const SyncDecodedTransaction decoded = decodeTransaction(data);
    if (!decoded.ok())
        return;
    QSet<QString> uids;
    for (const QVariant& line : decoded.records) {
        const auto record = SyncChangeRecord::fromJsonObject(line);
        if (!record || record->uid.isEmpty())
            continue;
        m_history->renameWriter(record->uid, record->version, from, to);
        uids.insert(record->uid);
    }
    std::lock_guard guard(m_renamedLock);
    m_renamedRecords.unite(uids);
}

void SyncDataObserverCRDT::storeRenamedWriters(ManagedObjectContext& moc)
{
    QSet<QString> uids;
    {
        std::lock_guard guard(m_renamedLock);
        uids.swap(m_renamedRecords);
    }
    for (const QString& uid : std::as_const(uids))
        if (BaseSchema* record = BaseSchema::zqGetRecordForce<BaseSchema>(&moc, uid))
            record->setPrimitiveValue(attr::syncHistory_, m_history->historyFor(uid, *record).storedHistory());
}

SyncReadResult SyncDataObserverCRDT::applyRemoteChanges(ManagedObjectContext& moc)
{
    if (!beginReadPass())
        return {};
    storeRenamedWriters(moc);
    const SyncMergeParts merge{*m_history, m_entityCache, maps(), m_host, localClientId(), m_freshBuild};
    SyncRemoteReader reader(merge, *m_transactions, *m_conflictScan);
    // A transaction of this computer that lost its number is renamed before the pass merges what
    // others wrote at the same versions.
    // A differing copy beside one of its own client's transactions is another computer writing as
    // that client: the publication at the end of this pass goes on as a client of its own.
    reader.setBeforeMerging([this](const QList<std::pair<QString, qint64>>& replaced) {
        m_outbox->noteReplacedTransactions(replaced);
        m_outbox->renameLostWrites(replaced);
    });
    SyncReadResult result = reader.applyRemoteChanges(moc, statusCopy(), m_syncRound == 1);
    mendReplacedAssets(moc);
    m_syncActive = false;
    return result;
}
