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

JsonResult<SyncInfoFile> SyncInfoFile::fromJsonObject(const QVariant& value)
{
    if (!syncjson::isObject(value))
        return Failure{JsonError{QStringLiteral("not a JSON object")}};
    const QVariantMap object = value.toMap();
    using namespace syncjson;
    const auto apiVersion = required(object, QStringLiteral("apiVersion"), integral);
    const auto workspaceId = required(object, QStringLiteral("workspaceId"), string);
    const auto workspaceType = required(object, QStringLiteral("workspaceType"), string);
    const auto createClientId = required(object, QStringLiteral("createClientId"), string);
    const auto createDate = required(object, QStringLiteral("createDate"), integral);
    if (auto failure = lastFailure(apiVersion, workspaceId, workspaceType, createClientId, createDate))
        return Failure{std::move(*failure)};
    SyncInfoFile info{*apiVersion, *workspaceId, *workspaceType, *createClientId, *createDate, {}, {}, {}};
    const auto deviceId = optional(object, QStringLiteral("createDeviceId"), string);
    if (!deviceId)
        return Failure{deviceId.error()};
    info.createDeviceId = *deviceId;
    const auto encryption = optional(object, QStringLiteral("contentEncryption"), integral);
    if (!encryption)
        return Failure{encryption.error()};
    info.contentEncryption = *encryption;
    const auto compression = optional(object, QStringLiteral("contentCompression"), integral);
    if (!compression)
        return Failure{compression.error()};
    info.contentCompression = *compression;
    return info;
}

QString infoFileURL(const QString& libraryPath)
{
    if (libraryPath.isEmpty())
        return {};
    return libraryPath + QLatin1Char('/') + kSyncInfoFileName;
}

FileResult<SyncInfoFile> readInfoFile(const QString& path, FileSystem& files)
{
    if (path.isEmpty())
        return Failure{FileError{FileErrorCode::notFound, QStringLiteral("no path")}};
    const QString filePath = QFileInfo(path).fileName() == kSyncInfoFileName ? path : infoFileURL(path);
    const auto failed = [&path](FileError error) -> FileResult<SyncInfoFile> {
        MuraLogger::info(QStringLiteral("Error reading file: ") + path + QLatin1Char(' ') + error.message);
        return Failure{std::move(error)};
    };
    // Only a file reached without a link from inside the package: a link could lead to any file of
    // this computer. The file system reads only regular files, up to the cap.
    const QString package = QFileInfo(filePath).absolutePath();
    if (files.stat(filePath).isLink || !syncPathStaysInside(package, QFileInfo(filePath).absoluteFilePath(), files))
        return failed({FileErrorCode::failed, QStringLiteral("not a file inside the package")});
    QByteArray data;
    if (const FileResult<void> read = files.readFile(filePath, kMaxInfoFileBytes, data); !read.ok())
        return failed(read.error());
    const auto json = parseJson(data);
    if (!json)
        return failed({FileErrorCode::failed, json.error().message});
    auto info = SyncInfoFile::fromJsonObject(*json);
    if (!info)
        return failed({FileErrorCode::failed, info.error().message});
    return std::move(*info);
}

bool writeInfoFile(const QString& filePath, const SyncInfoFile& info, FileSystem& files)
{
    QString error;
    const QByteArray data = jsonPrettyData(info.toJsonObject());
    if (data.isEmpty())
        error = QStringLiteral("the identity cannot be written as JSON");
    else if (const FileResult<void> written = files.writeFileAtomically(filePath, data); written.ok())
        return true;
    else
        error = written.error().message;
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
    if (packagePath.isEmpty() || readInfoFile(infoFileURL(packagePath), files))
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
