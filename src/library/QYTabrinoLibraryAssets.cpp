#include "library/QYTabrinoLibrary.h"

#include "library/AssetWriteBatcher.h"
#include "library/LibraryShell.h"

#include "sync/SyncAssetInfo.h"
#include "sync/SyncAssetUrl.h"
#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncLocalStorage.h"

#include "model/DocumentSchema.h"

#include "foundation/FileUtils.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::optional<AssetUrlInfo> parseReference(const QString& reference)
{
    if (reference.isEmpty())
        return std::nullopt;
    return assetInfoFromAssetUrl(reference);
}

// What a store needs before it writes: the engine, the index and the file. Nothing when the
// store cannot go on (logged); the reference itself when the content is unchanged.
struct PreparedAsset
{
    std::shared_ptr<SyncDataObserverCRDT> engine;
    QString reference; // the finished asset URL
    QString path;      // empty: nothing to write
};

std::optional<PreparedAsset> prepareAsset(const std::shared_ptr<SyncDataObserverCRDT>& engine, const QByteArray& data,
                                          const QString& name, const QString& type, const QString& currentAssetUrl)
{
    if (!engine) {
        MuraLogger::warning(QStringLiteral("Error storing"));
        return std::nullopt;
    }
    const AssetInfo info = assetInfo(data, name, type);
    if (const auto current = parseReference(currentAssetUrl); current && current->checksum == info.checksum)
        return PreparedAsset{engine, currentAssetUrl, {}};

    // The engine remembers the content it places there: should a computer writing as the same
    // client (a cloned disk) write that number too, it knows which of the two files is its own.
    const SyncNewAsset place = engine->newAssetPlace(info);
    if (place.path.isEmpty()) {
        MuraLogger::warning(QStringLiteral("Error storing asset ") + QStringLiteral("no file place for asset ")
                            + QString::number(place.index) + QStringLiteral(" of ") + place.clientId);
        return std::nullopt;
    }
    return PreparedAsset{engine, place.reference, place.path};
}

} // namespace

std::shared_ptr<SyncDataObserverCRDT> QYTabrinoLibrary::syncEngine() const
{
    std::lock_guard lock(m_syncLock);
    return m_sync;
}

void QYTabrinoLibrary::setSyncEngine(std::shared_ptr<SyncDataObserverCRDT> engine)
{
    std::lock_guard lock(m_syncLock);
    m_sync = std::move(engine);
}

QString QYTabrinoLibrary::filesFolderPath() const
{
    const auto engine = syncEngine();
    return engine ? engine->filesFolderUrl() : QString();
}

QString QYTabrinoLibrary::extForStorage() const
{
    const auto engine = syncEngine();
    return engine ? engine->extForStorage() : QString();
}

std::optional<QString> QYTabrinoLibrary::assetStoreLocally(const QByteArray& data, const QString& name,
                                                           const QString& type, const QString& currentAssetUrl)
{
    // The engine is read once: closing on the main thread may drop it meanwhile.
    const std::shared_ptr<SyncDataObserverCRDT> engine = syncEngine();
    const auto prepared = prepareAsset(engine, data, name, type, currentAssetUrl);
    if (!prepared)
        return std::nullopt;
    if (prepared->path.isEmpty())
        return prepared->reference;
    // The reference is handed out only once its file is complete: a record must never point at
    // bytes that were lost.
    if (!prepared->engine->files().zqWriteDataAndWait(data, prepared->path)) {
        MuraLogger::warning(QStringLiteral("Error storing asset ") + QStringLiteral("could not write ")
                            + prepared->path);
        return std::nullopt;
    }
    return prepared->reference;
}

void QYTabrinoLibrary::assetStoreLocallyAsync(const QByteArray& data, const QString& name, const QString& type,
                                              const QString& currentAssetUrl,
                                              std::function<void(std::optional<QString>)> done)
{
    zqRunOnMainAsync([self = shared_from_this(), data, name, type, currentAssetUrl, done = std::move(done)] {
        const auto prepared = prepareAsset(self->syncEngine(), data, name, type, currentAssetUrl);
        self->m_assetWrites->progress()->moved();
        if (!prepared || prepared->path.isEmpty()) {
            if (done)
                done(prepared ? std::optional<QString>(prepared->reference) : std::nullopt);
            return;
        }
        // The write runs off the main thread, with those of other stores; the answer comes back to it.
        self->m_assetWrites->add(prepared->engine, prepared->path, data,
                                 [reference = prepared->reference, done](bool written) {
                                     zqRunOnMainAsync([written, reference, done] {
                                         if (done)
                                             done(written ? std::optional<QString>(reference) : std::nullopt);
                                     });
                                 });
    });
}

ProgressSource& QYTabrinoLibrary::assetStoreProgress()
{
    return *m_assetWrites->progress();
}

std::optional<QString> QYTabrinoLibrary::fileUrlForAssetUrl(const QString& assetUrl) const
{
    const auto info = parseReference(assetUrl);
    if (!info || info->index < 0)
        return std::nullopt;
    const std::shared_ptr<SyncDataObserverCRDT> engine = syncEngine();
    if (!engine)
        return std::nullopt;
    const auto path = assetFilePath(engine->packagePath(), info->clientId, info->index, engine->extForStorage());
    if (!path)
        MuraLogger::warning(QStringLiteral("Error getting asset url ") + QStringLiteral("no file place for ")
                            + assetUrl);
    return path;
}

// --- Temporary folders ---

std::optional<QString> QYTabrinoLibrary::getTmpFolder() const
{
    if (m_workspaceId.isEmpty() || m_fileURL.isEmpty())
        return std::nullopt;
    const auto hash = localWorkspaceHash(m_workspaceId, m_fileURL);
    const QString dataFolder = m_options.dataFolder.isEmpty() ? localDataFolder() : m_options.dataFolder;
    if (!hash) {
        MuraLogger::warning(QStringLiteral("getTmpFolder: Error creating tmp folder ")
                            + QStringLiteral("no location hash"));
        return std::nullopt;
    }
    const QString folder = QDir::cleanPath(dataFolder + QStringLiteral("/../tmp/") + *hash);
    if (!QDir().mkpath(folder)) {
        MuraLogger::warning(QStringLiteral("getTmpFolder: Error creating tmp folder ") + folder);
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> QYTabrinoLibrary::createTmpFolder(const QString& clientId, qint64 index) const
{
    const auto base = getTmpFolder();
    if (!base)
        return std::nullopt;
    // The client id comes from a record other computers write: it must stay one folder name.
    if (!isSyncIdentifier(clientId) || index < 0) {
        MuraLogger::warning(QStringLiteral("createTmpFolder: Error creating tmp folder ") + QStringLiteral("for ")
                            + clientId + QLatin1Char('/') + QString::number(index));
        return std::nullopt;
    }
    const QString folder = *base + QLatin1Char('/') + clientId + QLatin1Char('/') + QString::number(index);
    if (!QDir().mkpath(folder)) {
        MuraLogger::warning(QStringLiteral("createTmpFolder: Error creating tmp folder ") + folder);
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> QYTabrinoLibrary::temporaryCopy(DocumentSchema& doc, bool original) const
{
    const QString reference = original ? doc.zqAssetOriginal() : doc.zqAsset();
    const auto info = parseReference(reference);
    if (!info)
        return std::nullopt;
    const auto folder = createTmpFolder(info->clientId, info->index);
    if (!folder)
        return std::nullopt;
    const QString torso = doc.promisedFileNameTorso();
    QString name = zqGetLastPathComponent(torso).value_or(torso);
    if (name.isEmpty() || name == u"/" || name == u"." || name == u"..")
        name = QStringLiteral("document");
    if (original) {
        const QString extension = doc.zqAssetOriginalPathExtension();
        name += QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("bin") : extension);
    } else {
        name += QStringLiteral(".pdf");
    }
    const QString path = *folder + QLatin1Char('/') + name;
    if (zqIsReadableFile(path))
        return path;
    const QUrl url = QUrl::fromLocalFile(path);
    const bool written = original ? doc.copyOriginalFileToPath(url) : doc.copyFileToPath(url);
    // A copy that could not be written must not be opened or attached.
    if (!written)
        return std::nullopt;
    return path;
}

std::optional<QString> QYTabrinoLibrary::zqAssetOpenInFinder(DocumentSchema& doc) const
{
    return temporaryCopy(doc, false);
}

std::optional<QString> QYTabrinoLibrary::zqAssetOriginalOpenInFinder(DocumentSchema& doc) const
{
    return temporaryCopy(doc, true);
}

void QYTabrinoLibrary::zqAssetOpenInFinderWithDoc(DocumentSchema& doc) const
{
    if (const auto path = zqAssetOpenInFinder(doc))
        libraryShell()->openFile(*path);
}

void QYTabrinoLibrary::zqAssetOriginalOpenInFinderWithDoc(DocumentSchema& doc) const
{
    if (const auto path = zqAssetOriginalOpenInFinder(doc))
        libraryShell()->openFile(*path);
}

void QYTabrinoLibrary::removeTmpFolder() const
{
    if (const auto folder = getTmpFolder())
        QDir(*folder).removeRecursively();
}
