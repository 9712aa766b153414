#include "model/SourceSchema.h"

#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "model/SyncServices.h"

#include "store/AttributeDescription.h"
#include "store/ManagedObjectContext.h"

#include "foundation/FileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace {

// The resolved folders of the run by the record's uid: read at once from any thread, written one
// at a time; an entry is never replaced.
struct FolderCache
{
    std::shared_mutex lock;
    QHash<QString, QUrl> folders;
};

FolderCache& folderCache()
{
    static FolderCache cache;
    return cache;
}

} // namespace

void SourceSchema::awakeFromInsert()
{
    BaseSchema::awakeFromInsert();
    setDefault(attr::did, currentDeviceId());
}

QList<SourceSchema*> SourceSchema::zqAllActiveWithMoc(ManagedObjectContext* moc)
{
    QList<SourceSchema*> sources;
    if (!moc)
        return sources;
    const auto found =
        fetchDirect(moc, QString::fromUtf16(kEntityName),
                    Predicate::withFormat(kNotDeletedPredicate + QStringLiteral(" AND did == %@"), currentDeviceId()));
    if (!found)
        return sources;
    for (ManagedObject* record : *found)
        if (auto* source = dynamic_cast<SourceSchema*>(record))
            sources.append(source);
    return sources;
}

QUrl SourceSchema::folderURL() const
{
    const QString key = uid();
    const auto resolve = [this]() -> QUrl {
        const QString pattern = stringValue(attr::pattern);
        if (!pattern.isEmpty()) {
            const auto bookmark =
                QByteArray::fromBase64Encoding(pattern.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (bookmark)
                return zqFileURLFromAny(*bookmark).value_or(QUrl());
        }
        const QString path = stringValue(attr::folderPath);
        return path.isNull() ? QUrl() : zqFileURLFromAny(path).value_or(QUrl());
    };
    if (key.isEmpty())
        return resolve();
    FolderCache& cache = folderCache();
    {
        const std::shared_lock read(cache.lock);
        if (const auto it = cache.folders.constFind(key); it != cache.folders.cend())
            return *it;
    }
    const QUrl url = resolve();
    if (url.isEmpty())
        return url;
    const std::unique_lock write(cache.lock);
    // Another thread may have resolved the same record meanwhile: its address stays.
    return *cache.folders.insert(key, cache.folders.value(key, url));
}

std::optional<QString> SourceSchema::image() const
{
    const QVariant mode = value(attr::mode);
    if (AttributeDescription::isAbsent(mode))
        return std::nullopt;
    switch (mode.toInt()) {
    case 0: return QStringLiteral("Files");
    case 1: return QStringLiteral("Mail");
    default: return QStringLiteral("Folder");
    }
}

QString SourceSchema::subTitle() const
{
    const QUrl url = folderURL();
    if (url.isEmpty())
        return QString();
    const QString path = url.toLocalFile();
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != u"/" && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

bool SourceSchema::canDeleteAfterImport() const
{
    if (flagValue(attr::deleteAfterImport).value_or(false))
        return true;
    const QUrl url = folderURL();
    if (url.isEmpty() || !QFileInfo(url.toLocalFile()).isDir())
        return false;
    QDir folder(url.toLocalFile());
    if (!folder.isReadable())
        return false;
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    return std::none_of(names.cbegin(), names.cend(), [](const QString& name) { return !name.startsWith(u'.'); });
}
