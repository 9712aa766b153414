/*
 * Works out where this computer keeps its own files for a library, from the workspace id and the
 * package path. The id and a hash of the package's file URL form a folder name; the database,
 * status and lock paths are that folder's path with a suffix. An id that fails the check gives no
 * name, and each later step passes that empty result on, so callers must test for it.
 */
#include "sync/SyncLocalStorage.h"

#include "sync/SyncIdentifier.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

QString localLibraryUrl(const QString& libraryPath)
{
    // A relative path is resolved against the current directory, but links are not followed, so a
    // package reached through a link hashes differently. A space becomes "%20" here; changing the
    // encoding would change the hash and lose the existing folder.
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(libraryPath).absoluteFilePath())).toString(QUrl::FullyEncoded);
}

std::optional<QString> localWorkspaceHash(const QString& workspaceId, const QString& libraryPath)
{
    if (!isSyncIdentifier(workspaceId)) {
        MuraLogger::error(QStringLiteral("Could not create location hash"));
        return std::nullopt;
    }
    // SHA-256 gives 256 bits; at 5 bits a character that takes 52 characters.
    const QByteArray digest =
        QCryptographicHash::hash(localLibraryUrl(libraryPath).toUtf8(), QCryptographicHash::Sha256);
    return workspaceId + QLatin1Char('.') + zqBase32Encode(digest);
}

QString localDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/papyrant/data");
}

std::optional<QString> localStorageFolder(const QString& workspaceId, const QString& libraryPath)
{
    // The empty third argument selects the default data folder, which the database, status, lock
    // and removal functions therefore use.
    return localStorageFolder(workspaceId, libraryPath, {});
}

std::optional<QString> localStorageFolder(const QString& workspaceId, const QString& libraryPath,
                                          const QString& dataFolder)
{
    const auto name = localWorkspaceHash(workspaceId, libraryPath);
    if (!name)
        return std::nullopt;
    return (dataFolder.isEmpty() ? localDataFolder() : dataFolder) + QLatin1Char('/') + *name;
}

std::optional<QString> localDatabaseURL(const QString& workspaceId, const QString& libraryPath)
{
    const auto folder = localStorageFolder(workspaceId, libraryPath);
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + kSyncDatabaseFileName;
}

std::optional<QString> localStatusFileURL(const QString& workspaceId, const QString& libraryPath)
{
    const auto folder = localStorageFolder(workspaceId, libraryPath);
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + kSyncStatusFileName;
}

std::optional<QString> localLockFileURL(const QString& workspaceId, const QString& libraryPath)
{
    const auto folder = localStorageFolder(workspaceId, libraryPath);
    if (!folder)
        return std::nullopt;
    return *folder + QStringLiteral(".lock");
}

bool removeLocalStorageFolder(const QString& workspaceId, const QString& libraryPath, FileSystem& files)
{
    const auto folder = localStorageFolder(workspaceId, libraryPath);
    if (!folder)
        return false;
    const FileStat stat = files.stat(*folder);
    // For "<data>/<name>" absolutePath() is "<data>", the parent taken from the path text alone. A
    // mismatch returns false before anything is deleted.
    if (!stat.isLink && QDir::cleanPath(QFileInfo(*folder).absolutePath()) != QDir::cleanPath(localDataFolder()))
        return false;
    // A link is removed, not the folder it leads to.
    return files.remove(*folder).ok();
}
