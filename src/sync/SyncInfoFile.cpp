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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxInfoFileBytes = 1 << 20;

// The package arrives from other computers: its identity file is read only when it is a regular
// file reached without a link from inside the package, and only up to the size cap. A device
// (a link to /dev/zero) would never end, a FIFO would block the opening, a link could lead to any
// file of this computer.
std::optional<QByteArray> readIdentityBytes(const QString& filePath, QString* reason)
{
    const auto fail = [reason](const QString& why) -> std::optional<QByteArray> {
        *reason = why;
        return std::nullopt;
    };
    const QString package = QFileInfo(filePath).absolutePath();
    if (!syncPathStaysInside(package, QFileInfo(filePath).absoluteFilePath()))
        return fail(QStringLiteral("not a file inside the package"));
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return fail(errno == ELOOP ? QStringLiteral("not a file inside the package") : QString::fromLocal8Bit(strerror(errno)));
    std::optional<QByteArray> result;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        fail(QStringLiteral("not a regular file"));
    } else if (info.st_size > kMaxInfoFileBytes) {
        fail(QStringLiteral("file larger than %1 bytes").arg(kMaxInfoFileBytes));
    } else {
        // Room for one byte more than fstat gave: a file that grows meanwhile is read up to the
        // cap, and one byte beyond the cap tells that it grew past it.
        QByteArray data(qsizetype(info.st_size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        bool failed = false;
        for (;;) {
            if (filled == data.size()) {
                if (data.size() > kMaxInfoFileBytes)
                    break;
                data.resize(std::min<qsizetype>(data.size() * 2, kMaxInfoFileBytes + 1));
            }
            const ssize_t count = ::read(fd, data.data() + filled, size_t(data.size() - filled));
            if (count > 0) {
                filled += count;
            } else if (count == 0) {
                break;
            } else if (errno != EINTR) {
                failed = true;
                break;
            }
        }
        if (failed) {
            fail(QString::fromLocal8Bit(strerror(errno)));
        } else if (filled > kMaxInfoFileBytes) {
            fail(QStringLiteral("file larger than %1 bytes").arg(kMaxInfoFileBytes));
        } else {
            data.truncate(filled);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

} // namespace

QVariantMap SyncInfoFile::toJsonObject() const
{
    QVariantMap object{
        {QStringLiteral("apiVersion"), apiVersion},
        {QStringLiteral("workspaceId"), workspaceId},
        {QStringLiteral("workspaceType"), workspaceType},
        {QStringLiteral("createClientId"), createClientId},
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
    const bool ok = optional(object, QStringLiteral("createDeviceId"), info.createDeviceId, string, error) &&
                    optional(object, QStringLiteral("contentEncryption"), info.contentEncryption, integral, error) &&
                    optional(object, QStringLiteral("contentCompression"), info.contentCompression, integral, error);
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

std::optional<SyncInfoFile> readInfoFile(const QString& path, QString* error)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString filePath = QFileInfo(path).fileName() == kSyncInfoFileName ? path : infoFileURL(path);
    QString reason;
    std::optional<SyncInfoFile> info;
    if (const auto data = readIdentityBytes(filePath, &reason)) {
        if (const auto json = zqJSONParse(*data, &reason))
            info = SyncInfoFile::fromJsonObject(*json, &reason);
    }
    if (!info) {
        MuraLogger::info(QStringLiteral("Error reading file: ") + path + QLatin1Char(' ') + reason);
        if (error)
            *error = reason;
    }
    return info;
}

bool writeInfoFile(const QString& filePath, const SyncInfoFile& info)
{
    QString error;
    const QByteArray data = zqJSONPrettyData(info.toJsonObject());
    if (data.isEmpty())
        error = QStringLiteral("the identity cannot be written as JSON");
    else if (zqWriteFileAtomically(filePath, data, &error))
        return true;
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
                      const QString& deviceId)
{
    return writeInfoFile(filePath, makeNewInfoFile(workspaceId, clientId, deviceId));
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

QString transactionFileExtension(const std::optional<SyncInfoFile>& info)
{
    if (info && info->apiVersion < kSyncInfoApiVersion)
        return {};
    return QStringLiteral(".dat");
}
