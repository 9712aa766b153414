#pragma once

#include "foundation/FileSystem.h"
#include "foundation/JsonReader.h"

#include <QString>
#include <QVariant>

#include <optional>

// The identity file "info.json" at the root of a library package: which library this is, which
// generation of the package format it follows, and who created it when. Written once, read by
// every computer that opens the package.
struct SyncInfoFile
{
    qint64 apiVersion = 3;
    QString workspaceId;
    QString workspaceType;
    QString createClientId;
    qint64 createDate = 0; // whole seconds since 1970-01-01 UTC
    std::optional<QString> createDeviceId;
    std::optional<qint64> contentEncryption;  // never written here; accepted when present
    std::optional<qint64> contentCompression; // never written here; accepted when present

    // The JSON object; absent optional fields are left out, never written as null.
    QVariantMap toJsonObject() const;
    // All required keys with values of their types, or a failure that names what is wrong.
    static JsonResult<SyncInfoFile> fromJsonObject(const QVariant& value);

    bool operator==(const SyncInfoFile&) const = default;
};

inline constexpr qint64 kSyncInfoApiVersion = 3;      // the generation this program writes
inline constexpr qint64 kSyncInfoNewerApiVersion = 4; // from here on a newer program made the package
inline const QString kSyncWorkspaceType = QStringLiteral("tabrino2");
inline const QString kSyncInfoFileName = QStringLiteral("info.json");

// The file inside a package; an empty package path gives an empty path.
QString infoFileURL(const QString& libraryPath);

// Reads the package's identity file. `path` is the package folder or the file itself (a path whose
// last component is "info.json"). A missing, unreadable, non-JSON or incomplete file is a failure
// with the reason; it never throws.
FileResult<SyncInfoFile> readInfoFile(const QString& path, FileSystem& files = *FileSystem::local());

// Writes pretty-printed JSON with sorted keys, atomically (readers see the old or the new file).
[[nodiscard]] bool writeInfoFile(const QString& filePath, const SyncInfoFile& info,
                                 FileSystem& files = *FileSystem::local());

// A new identity of this program's generation, created now by the given client on this device.
SyncInfoFile makeNewInfoFile(const QString& workspaceId, const QString& clientId, const QString& deviceId);
// makeNewInfoFile then writeInfoFile; a failed write is logged and reported.
[[nodiscard]] bool writeNewInfoFile(const QString& filePath, const QString& workspaceId, const QString& clientId,
                                    const QString& deviceId, FileSystem& files = *FileSystem::local());

// What a package's identity allows when the library is opened.
enum class SyncInfoCheck {
    valid,
    invalidFormat,     // no readable file, a workspace id that is not an identifier, another type
    needsNewerVersion, // made by a newer generation of the program
};
SyncInfoCheck checkInfoFile(const std::optional<SyncInfoFile>& info);

// A package whose identity is not readable (missing, or not complete yet) but that already holds
// transactions or stored files is not complete yet: a cloud folder delivers its files in any order.
// Such a package waits for its identity; giving it a new one would split the library in two.
bool syncPackageAwaitsIdentity(const QString& packagePath, FileSystem& files = *FileSystem::local());

// File-name suffix of transaction and asset files: ".dat" from generation 3 on and for a package
// without a readable identity (which then gets a new one of this generation), none before.
QString transactionFileExtension(const std::optional<SyncInfoFile>& info);
