// The document's files: asset references, their files inside the library, and export names.
#include "model/DocumentSchema.h"

#include "foundation/AtomicFile.h"
#include "foundation/ContentTypes.h"
#include "foundation/DistributedFile.h"
#include "foundation/FileSystemError.h"
#include "foundation/FileUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "foundation/TextUtils.h"
#include "model/AttributeKeys.h"
#include "model/ExportServices.h"
#include "model/LibraryServices.h"
#include "model/SettingsSchema.h"
#include "model/SyncServices.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

namespace {

// Unique export names of the last batch, by document uid. Drags and exports run on different
// threads, hence the lock.
std::mutex gPromisedNamesLock;
QHash<QString, QString> gPromisedFileNamesByUID;

LibraryServices::Library* currentLibrary()
{
    auto services = libraryServices();
    return services ? services->currentLibrary() : nullptr;
}

// Client ids come from other computers' files and from pasted JSON; only a plain identifier may
// become a folder name, so that a reference can never point outside the asset folder.
bool isSafeClientId(const QString& clientId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(clientId).hasMatch();
}

QString nameFromMap(const DocumentSchema& document, const QHash<QString, QString>& names)
{
    const QString uid = document.uid().isNull() ? QStringLiteral("") : document.uid();
    const auto it = names.constFind(uid);
    if (it != names.constEnd())
        return it.value();
    return document.promisedFileNameTorso() + QStringLiteral(".pdf");
}

} // namespace

QString DocumentSchema::zqAsset() const
{
    return stringValue(attr::asset);
}

QString DocumentSchema::zqAssetOriginal() const
{
    return stringValue(attr::assetOriginal);
}

bool DocumentSchema::setAssetReference(const QString& key, const QString& reference, const QString& warningPrefix)
{
    if (reference.isNull()) {
        clearValue(key);
        return true;
    }
    if (!reference.startsWith(u"asset:")) {
        MuraLogger::warning(warningPrefix + reference);
        return false;
    }
    setValue(key, reference);
    return true;
}

void DocumentSchema::setZqAsset(const QString& reference)
{
    // A setter: a reference that is not an asset URL is logged and left out, as for any binding.
    (void)setAssetReference(attr::asset, reference, QStringLiteral("Invalid zqAsset URL: "));
}

void DocumentSchema::setZqAssetOriginal(const QString& reference)
{
    (void)setAssetReference(attr::assetOriginal, reference, QStringLiteral("Invalid zqAssetOriginal URL: "));
}

QUrl DocumentSchema::fileURLForAssetUrl(const QString& reference)
{
    if (reference.isEmpty())
        return {};
    auto sync = syncServices();
    const std::optional<AssetReferenceParts> parts = sync ? sync->assetInfoFromAssetUrl(reference) : std::nullopt;
    if (!parts)
        return {};
    if (!isSafeClientId(parts->clientId) || parts->index < 0) {
        MuraLogger::warning(QStringLiteral("Refusing asset reference with unsafe client id or index"));
        return {};
    }
    LibraryServices::Library* library = currentLibrary();
    if (!library)
        return {};
    const QString folder = library->filesFolderPath();
    if (folder.isEmpty())
        return {};
    try {
        return QUrl::fromLocalFile(zqDistributedFileURL(folder + u'/' + parts->clientId, parts->index,
                                                        /*withoutCreating=*/true, library->extForStorage()));
    } catch (const FileSystemError&) {
        return {};
    }
}

QUrl DocumentSchema::zqAssetFileUrl() const
{
    return fileURLForAssetUrl(zqAsset());
}

QUrl DocumentSchema::zqAssetOriginalFileUrl() const
{
    return fileURLForAssetUrl(zqAssetOriginal());
}

QString DocumentSchema::zqAssetOriginalPathExtension() const
{
    const QString reference = zqAssetOriginal();
    auto sync = syncServices();
    const std::optional<AssetReferenceParts> parts =
        (sync && !reference.isEmpty()) ? sync->assetInfoFromAssetUrl(reference) : std::nullopt;
    if (!parts)
        return QStringLiteral("bin");
    const QString uti = utiForMIME(parts->type);
    if (uti.isEmpty())
        return {};
    const QString extension = filenameExtensionForUTI(uti);
    return extension.isEmpty() ? QString() : extension;
}

std::optional<QByteArray> DocumentSchema::assetData(const QString& key, const QString& errorPrefix) const
{
    const QUrl url = fileURLForAssetUrl(stringValue(key));
    if (url.isEmpty())
        return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        MuraLogger::warning(errorPrefix + file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QByteArray> DocumentSchema::zqAssetData() const
{
    return assetData(attr::asset, QStringLiteral("zqAssetData Error reading file: "));
}

std::optional<QByteArray> DocumentSchema::zqAssetOriginalData() const
{
    return assetData(attr::assetOriginal, QStringLiteral("zqAssetOriginalData Error reading file: "));
}

bool DocumentSchema::storeAssetSync(const QString& key, const QByteArray& data, const QString& name,
                                    const QString& mime)
{
    LibraryServices::Library* library = currentLibrary();
    if (!library)
        return false;
    const std::optional<QString> reference = library->assetStoreLocally(data, name, mime, stringValue(key));
    if (!reference)
        return false;
    return key == attr::asset
               ? setAssetReference(attr::asset, *reference, QStringLiteral("Invalid zqAsset URL: "))
               : setAssetReference(attr::assetOriginal, *reference, QStringLiteral("Invalid zqAssetOriginal URL: "));
}

bool DocumentSchema::zqAssetSetSyncWithData(const QByteArray& data, const QString& name, const QString& mime)
{
    return storeAssetSync(attr::asset, data, name, mime);
}

bool DocumentSchema::zqAssetOriginalSetSyncWithData(const QByteArray& data, const QString& name, const QString& mime)
{
    return storeAssetSync(attr::assetOriginal, data, name, mime);
}

void DocumentSchema::zqAssetSet(const QByteArray& data, const QString& name, const QString& mime,
                                std::function<void(bool)> done)
{
    LibraryServices::Library* library = currentLibrary();
    ManagedObjectContext* moc = managedObjectContext();
    if (!library || !moc) {
        if (done)
            done(false);
        return;
    }
    // The record may be gone when the store answers: come back through its context and id.
    std::weak_ptr<ManagedObjectContext> weakContext = moc->weak_from_this();
    const ObjectID id = objectID();
    library->assetStoreLocallyAsync(
        data, name, mime, zqAsset(), [weakContext, id, done](std::optional<QString> reference) {
            const ManagedObjectContextPtr context = weakContext.lock();
            if (!context || !reference) {
                if (done)
                    done(false);
                return;
            }
            context->perform([context, id, reference, done] {
                auto* document = dynamic_cast<DocumentSchema*>(context->objectRegisteredForID(id));
                const bool set =
                    document
                    && document->setAssetReference(attr::asset, *reference, QStringLiteral("Invalid zqAsset URL: "));
                if (done)
                    done(set);
            });
        });
}

bool DocumentSchema::copyAsset(const QString& key, const QUrl& url, const QString& errorPrefix) const
{
    const std::optional<QByteArray> data = key == attr::asset ? zqAssetData() : zqAssetOriginalData();
    if (!data)
        return false;
    if (auto written = atomicWriteFile(url.toLocalFile(), *data); !written) {
        MuraLogger::warning(errorPrefix + written.error().message);
        return false;
    }
    return true;
}

bool DocumentSchema::copyFileToPath(const QUrl& url) const
{
    return copyAsset(attr::asset, url, QStringLiteral("copyFile Error copying file (copyFile): "));
}

bool DocumentSchema::copyOriginalFileToPath(const QUrl& url) const
{
    return copyAsset(attr::assetOriginal, url,
                     QStringLiteral("copyOriginalFile Error copying file (copyOriginalFile): "));
}

QString DocumentSchema::promisedFileNameTorso() const
{
    const QString fallback = QStringLiteral("tabrino-export");
    LibraryServices::Library* library = currentLibrary();
    SettingsSchema* settings = library ? library->settingsShare() : nullptr;
    auto templates = exportServices();
    if (!settings || !templates)
        return fallback;
    const QString templateText = settings->stringValue(attr::sTemplateExport);
    if (templateText.isNull())
        return fallback;
    const std::optional<QString> path = templates->filePathForObject(*this, templateText);
    if (!path)
        return fallback;
    // Keeps "/" for folders but never lets a name leave the target folder (no "..", no root).
    QString torso = mura::stringBySanitizingFileNameAcceptFolderSlashes(*path);
    if (torso.isEmpty())
        return fallback;
    if (torso.endsWith(u".pdf", Qt::CaseInsensitive))
        torso.chop(4);
    // File systems hold names of at most 255 bytes: a long contact or title is cut, and the file
    // name keeps room for its extension and the number that makes it unique.
    QStringList parts = torso.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i)
        parts[i] = mura::leftUtf8Bytes(parts[i], i + 1 < parts.size() ? kMaxFolderNameBytes : kMaxFileNameTorsoBytes);
    torso = parts.join(u'/');
    return torso;
}

QString DocumentSchema::promisedFileName() const
{
    QHash<QString, QString> remembered;
    {
        // The template is evaluated outside the lock: it may wait for the main thread.
        std::lock_guard lock(gPromisedNamesLock);
        const QString uid = this->uid().isNull() ? QStringLiteral("") : this->uid();
        const auto it = gPromisedFileNamesByUID.constFind(uid);
        if (it != gPromisedFileNamesByUID.constEnd())
            remembered.insert(it.key(), it.value());
    }
    return nameFromMap(*this, remembered);
}

QStringList DocumentSchema::uniquePromisedFileNamesForDocumentEntities(const QList<DocumentSchema*>& documents,
                                                                       bool withoutFolder)
{
    QHash<QString, QString> names;
    QStringList chosen;
    QSet<QString> chosenFolded;
    for (DocumentSchema* document : documents) {
        if (!document)
            continue;
        QString name = nameFromMap(*document, names);
        if (withoutFolder && name.contains(u'/'))
            name = zqGetLastPathComponent(name).value_or(name);
        const QString base = name.size() >= 4 ? name.left(name.size() - 4) : QString();
        QString candidate = name;
        // Case-folded, so that Acme.pdf and ACME.pdf do not overwrite each other on file systems
        // and in archives that ignore case.
        for (int n = 1; chosenFolded.contains(candidate.toCaseFolded()); ++n)
            candidate = base + u' ' + QString::number(n) + QStringLiteral(".pdf");
        const QString uid = document->uid().isNull() ? QStringLiteral("") : document->uid();
        if (candidate.isEmpty()) {
            MuraLogger::warning(QStringLiteral("Not able to create unique file name for: ") + document->description());
            candidate = (uid.isEmpty() ? zqUUID() : uid) + QStringLiteral(".pdf");
        }
        chosen.append(candidate);
        chosenFolded.insert(candidate.toCaseFolded());
        names.insert(uid, candidate);
    }
    std::lock_guard lock(gPromisedNamesLock);
    gPromisedFileNamesByUID = names;
    return chosen;
}
