#pragma once

#include "foundation/FileSystem.h"

#include <QString>

#include <optional>

// The per-device folder of a library: everything that belongs to this computer rather than to the
// library (its own database of the records and the sync status) lives outside the package, in
// <XDG data>/papyrant/data/<workspace id>.<base32 of the SHA-256 of the package's file URL>.
// Moving the package changes the name, so the computer then rebuilds its database from the package.

// The package's location as the folder name hashes it: the file URL of the absolute, cleaned path
// (no trailing "/", so one package has one folder however its path was written).
QString localLibraryUrl(const QString& libraryPath);

// "<workspace id>.<52 characters>"; nothing (logged) when the workspace id is not an identifier,
// since the name becomes a folder that a rebuild deletes.
std::optional<QString> localWorkspaceHash(const QString& workspaceId, const QString& libraryPath);

// <XDG data>/papyrant/data
QString localDataFolder();
// The per-device folder; creates nothing.
std::optional<QString> localStorageFolder(const QString& workspaceId, const QString& libraryPath);
// The same in the data folder `dataFolder` (empty: localDataFolder()).
std::optional<QString> localStorageFolder(const QString& workspaceId, const QString& libraryPath,
                                          const QString& dataFolder);
// The per-device store file "database-5.sqlite" and status file "status-5.json" in that folder.
std::optional<QString> localDatabaseURL(const QString& workspaceId, const QString& libraryPath);
std::optional<QString> localStatusFileURL(const QString& workspaceId, const QString& libraryPath);

// The lock file that keeps the package writes of two processes of this computer apart: beside the
// per-device folder, not in it, so that a rebuild deleting the folder cannot split the lock.
std::optional<QString> localLockFileURL(const QString& workspaceId, const QString& libraryPath);

inline const QString kSyncDatabaseFileName = QStringLiteral("database-5.sqlite");
inline const QString kSyncStatusFileName = QStringLiteral("status-5.json");

// Deletes the per-device folder with everything in it (a rebuild), after checking that it lies
// directly inside the data folder.
[[nodiscard]] bool removeLocalStorageFolder(const QString& workspaceId, const QString& libraryPath,
                                            FileSystem& files = *FileSystem::local());
