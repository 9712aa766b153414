#include "sync/SyncInfoFile.h"

#include "sync/SyncIdentifier.h"
#include "sync/SyncJsonValue.h"
#include "sync/SyncPackagePath.h"

#include "foundation/AtomicFile.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kMaxInfoFileBytes = 1 << 20;

} // namespace

QVariantMap SyncInfoFile::toJsonObject() const
{
    QVariantMap object{
        {QStringLiteral("apiVersion"), apiVersion},       {QStringLiteral("workspaceId"), workspaceId},
        {QStringLiteral("workspaceType"), workspaceType}, {QStringLiteral("createClientId"), createClientId},
        {QStringLiteral("createDate"), createDate},
    };
    if (createDeviceId)
        object.insert(QStringLiteral("createDeviceId"), *createDeviceId);
    if (contentEncryption)
        object.insert(QStringLiteral("contentEncryption"), *contentEncryption);
    if (contentCompression)
        object.insert(QStringLiteral("contentCompression"), *contentCompression);
    return object;
}

std::optional<SyncInfoFile> SyncInfoFile::fromJsonObject(const QVariant& value, QString* error)
{
    if (!syncjson::isObject(value)) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QVariantMap object = value.toMap();
    using namespace syncjson;
    const auto apiVersion = required(object, QStringLiteral("apiVersion"), integral, error);
    const auto workspaceId = required(object, QStringLiteral("workspaceId"), string, error);
    const auto workspaceType = required(object, QStringLiteral("workspaceType"), string, error);
    const auto createClientId = required(object, QStringLiteral("createClientId"), string, error);
    const auto createDate = required(object, QStringLiteral("createDate"), integral, error);
    if (!apiVersion || !workspaceId || !workspaceType || !createClientId || !createDate)
        return std::nullopt;
    SyncInfoFile info{*apiVersion, *workspaceId, *workspaceType, *createClientId, *createDate, {}, {}, {}};
    const bool ok = optional(object, QStringLiteral("createDeviceId"), info.createDeviceId, string, error)
                    && optional(object, QStringLiteral("contentEncryption"), info.contentEncryption, integral, error)
                    && optional(object, QStringLiteral("contentCompression"), info.contentCompression, integral, error);
    if (!ok)
        return std::nullopt;
    return info;
}

QString infoFileURL(const QString& libraryPath)
{
    if (libraryPath.isEmpty())
        return {};
    return libraryPath + QLatin1Char('/') + kSyncInfoFileName;
}

std::optional<SyncInfoFile> readInfoFile(const QString& path, QString* error, FileSystem& files)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString filePath = QFileInfo(path).fileName() == kSyncInfoFileName ? path : infoFileURL(path);
    QString reason;
    std::optional<SyncInfoFile> info;
    // Only a file reached without a link from inside the package: a link could lead to any file of
    // this computer. The file system reads only regular files, up to the cap.
    const QString package = QFileInfo(filePath).absolutePath();
    QByteArray data;
    if (files.stat(filePath).isLink || !syncPathStaysInside(package, QFileInfo(filePath).absoluteFilePath(), files)) {
        reason = QStringLiteral("not a file inside the package");
    } else if (const FileStatus read = files.readFile(filePath, kMaxInfoFileBytes, data); !read.ok()) {
        reason = read.message();
    } else if (const auto json = parseJson(data, &reason)) {
        info = SyncInfoFile::fromJsonObject(*json, &reason);
    }
    if (!info) {
        MuraLogger::info(QStringLiteral("Error reading file: ") + path + QLatin1Char(' ') + reason);
        if (error)
            *error = reason;
    }
    return info;
}

bool writeInfoFile(const QString& filePath, const SyncInfoFile& info, FileSystem& files)
{
    QString error;
    const QByteArray data = jsonPrettyData(info.toJsonObject());
    if (data.isEmpty())
        error = QStringLiteral("the identity cannot be written as JSON");
    else if (const FileStatus written = files.writeFileAtomically(filePath, data); written.ok())
        return true;
    else
        error = written.message();
    MuraLogger::warning(QStringLiteral("Error writing file ") + filePath + QLatin1Char(' ') + error);
    return false;
}

SyncInfoFile makeNewInfoFile(const QString& workspaceId, const QString& clientId, const QString& deviceId)
{
    SyncInfoFile info;
    info.apiVersion = kSyncInfoApiVersion;
    info.workspaceId = workspaceId;
    info.workspaceType = kSyncWorkspaceType;
    info.createClientId = clientId;
    info.createDate = QDateTime::currentSecsSinceEpoch();
    info.createDeviceId = deviceId;
    return info;
}

bool writeNewInfoFile(const QString& filePath, const QString& workspaceId, const QString& clientId,
                      const QString& deviceId, FileSystem& files)
{
    return writeInfoFile(filePath, makeNewInfoFile(workspaceId, clientId, deviceId), files);
}

SyncInfoCheck checkInfoFile(const std::optional<SyncInfoFile>& info)
{
    // The workspace id names a folder on this computer that is deleted on a rebuild; an id that is
    // not an identifier is refused like a missing one.
    if (!info || !isSyncIdentifier(info->workspaceId) || info->workspaceType != kSyncWorkspaceType)
        return SyncInfoCheck::invalidFormat;
    if (info->apiVersion >= kSyncInfoNewerApiVersion)
        return SyncInfoCheck::needsNewerVersion;
    return SyncInfoCheck::valid;
}

bool syncPackageAwaitsIdentity(const QString& packagePath, FileSystem& files)
{
    if (packagePath.isEmpty() || readInfoFile(infoFileURL(packagePath), nullptr, files))
        return false;
    for (const QString& folder : {QStringLiteral("transactions"), QStringLiteral("assets")})
        for (const FileEntry& entry : files.list(packagePath + QLatin1Char('/') + folder, ListDepth::children))
            if (!entry.name.startsWith(QLatin1Char('.')))
                return true; // hidden entries are the cloud client's own
    return false;
}

QString transactionFileExtension(const std::optional<SyncInfoFile>& info)
{
    if (info && info->apiVersion < kSyncInfoApiVersion)
        return {};
    return QStringLiteral(".dat");
}
