/*
 * Turns the sync status of a library into JSON and back, and reads and writes the file that holds
 * it. Reading runs from the file's bytes through the JSON parser to SyncStatus::fromJsonObject,
 * where one bad nested entry is enough to refuse the whole status. Writing is split in two,
 * encodeSyncStatus for the bytes and writeSyncStatusData for the disk, so that SyncStatusHolder
 * can encode under its lock and write after releasing it. No state is kept here and no lock is
 * taken, so whoever shares a status between threads has to guard it.
 */
#include "sync/SyncStatus.h"

#include "sync/SyncFileCoordinator.h"
#include "sync/SyncJsonValue.h"

#include "foundation/AtomicFile.h"
#include "foundation/Identifiers.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QVariantList>

#include <algorithm>

namespace {

// 256 * 2^20 = 268,435,456 bytes, the size limit handed to readFile when the status is read.
constexpr qint64 kMaxStatusFileBytes = qint64(256) << 20;

// All or nothing: one value that is not an integer gives up the whole map, so no client silently
// falls back to read position 0. An empty object is valid and gives an empty map.
std::optional<QMap<QString, qint64>> indexMap(const QVariant& value)
{
    if (!syncjson::isObject(value))
        return std::nullopt;
    QMap<QString, qint64> result;
    const QVariantMap object = value.toMap();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto index = syncjson::integer(it.value());
        if (!index)
            return std::nullopt;
        result.insert(it.key(), *index);
    }
    return result;
}

// Each value has to be an array of integers: {"a":[3,7]} gives 3 and 7 for "a", while {"a":3}
// gives nothing. Order and duplicates within a list are kept as they stand.
std::optional<QMap<QString, QList<qint64>>> indexListMap(const QVariant& value)
{
    if (!syncjson::isObject(value))
        return std::nullopt;
    QMap<QString, QList<qint64>> result;
    const QVariantMap object = value.toMap();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!syncjson::isArray(it.value()))
            return std::nullopt;
        QList<qint64> indexes;
        for (const QVariant& entry : it.value().toList()) {
            const auto index = syncjson::integer(entry);
            if (!index)
                return std::nullopt;
            indexes.append(*index);
        }
        result.insert(it.key(), indexes);
    }
    return result;
}

// A single entry that does not decode discards the map, since dropping just that entry would lose
// a remote change without notice. The entry's own error text ends here, as an empty optional
// cannot carry it.
std::optional<QMap<QString, QList<PendingChangeData>>> pendingMap(const QVariant& value)
{
    if (!syncjson::isObject(value))
        return std::nullopt;
    QMap<QString, QList<PendingChangeData>> result;
    const QVariantMap object = value.toMap();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!syncjson::isArray(it.value()))
            return std::nullopt;
        QList<PendingChangeData> changes;
        for (const QVariant& entry : it.value().toList()) {
            auto change = PendingChangeData::fromJsonObject(entry);
            if (!change)
                return std::nullopt;
            changes.append(std::move(*change));
        }
        result.insert(it.key(), changes);
    }
    return result;
}

} // namespace

QVariantMap PendingChangeData::toJsonObject() const
{
    return {
        {QStringLiteral("uid"), uid},
        {QStringLiteral("change"), change},
        {QStringLiteral("vtRemote"), vtRemote},
        {QStringLiteral("transactionTimestamp"), transactionTimestamp},
        {QStringLiteral("remoteClientId"), remoteClientId},
    };
}

JsonResult<PendingChangeData> PendingChangeData::fromJsonObject(const QVariant& value)
{
    const auto object = syncjson::object(value);
    if (!object)
        return Failure{JsonError{QStringLiteral("pending change is not an object")}};
    const auto uid = syncjson::required(*object, QStringLiteral("uid"), syncjson::string);
    const auto change = syncjson::required(*object, QStringLiteral("change"), syncjson::object);
    const auto vtRemote = syncjson::required(*object, QStringLiteral("vtRemote"), syncjson::integer);
    const auto timestamp = syncjson::required(*object, QStringLiteral("transactionTimestamp"), syncjson::integer);
    const auto clientId = syncjson::required(*object, QStringLiteral("remoteClientId"), syncjson::string);
    // All five fields are dereferenced below, so each of them has to be in this check; one left
    // out would be read unchecked.
    if (auto failure = syncjson::lastFailure(uid, change, vtRemote, timestamp, clientId))
        return Failure{std::move(*failure)};
    // Filled by position, in the order the struct declares its members: vtRemote and
    // transactionTimestamp are both qint64, so swapping them would still compile.
    return PendingChangeData{*uid, *change, *vtRemote, *timestamp, *clientId};
}

void SyncStatus::noteTransactionWritten(qint64 index)
{
    // The maximum keeps the index from moving back when writes are noted out of order: at
    // localIndex 5, noting 3 leaves 5 (4 is lower) and noting 5 gives 6.
    localIndex = std::max(localIndex, index + 1);
}

QVariantMap SyncStatus::toJsonObject() const
{
    QVariantMap remote;
    for (auto it = remoteClientIndex.constBegin(); it != remoteClientIndex.constEnd(); ++it)
        remote.insert(it.key(), it.value());
    QVariantMap pending;
    for (auto it = pendingChanges.constBegin(); it != pendingChanges.constEnd(); ++it) {
        QVariantList changes;
        for (const PendingChangeData& change : it.value())
            changes.append(change.toJsonObject());
        pending.insert(it.key(), changes);
    }
    QVariantMap object{
        {QStringLiteral("localClientId"), localClientId},     {QStringLiteral("localIndex"), localIndex},
        {QStringLiteral("localAssetIndex"), localAssetIndex}, {QStringLiteral("remoteClientIndex"), remote},
        {QStringLiteral("databaseVersion"), databaseVersion}, {QStringLiteral("lastSync"), lastSync},
        {QStringLiteral("libraryUrl"), libraryUrl},           {QStringLiteral("pendingChanges"), pending},
    };
    // Left out when empty, and read back as empty when absent, so a status without it survives a
    // round trip unchanged.
    if (!workspaceId.isEmpty())
        object.insert(QStringLiteral("workspaceId"), workspaceId);
    if (!computer.isEmpty())
        object.insert(QStringLiteral("computer"), computer);
    if (!missingIndexes.isEmpty()) {
        QVariantMap missing;
        for (auto it = missingIndexes.constBegin(); it != missingIndexes.constEnd(); ++it) {
            QVariantList indexes;
            for (const qint64 index : it.value())
                indexes.append(index);
            missing.insert(it.key(), indexes);
        }
        object.insert(QStringLiteral("missingIndexes"), missing);
    }
    return object;
}

JsonResult<SyncStatus> SyncStatus::fromJsonObject(const QVariant& value)
{
    const auto object = syncjson::object(value);
    if (!object)
        return Failure{JsonError{QStringLiteral("not a JSON object")}};
    const auto clientId = syncjson::required(*object, QStringLiteral("localClientId"), syncjson::string);
    const auto localIndex = syncjson::required(*object, QStringLiteral("localIndex"), syncjson::integer);
    const auto assetIndex = syncjson::required(*object, QStringLiteral("localAssetIndex"), syncjson::integer);
    const auto remote = syncjson::required(*object, QStringLiteral("remoteClientIndex"), indexMap);
    const auto version = syncjson::required(*object, QStringLiteral("databaseVersion"), syncjson::integer);
    const auto lastSync = syncjson::required(*object, QStringLiteral("lastSync"), syncjson::integer);
    const auto libraryUrl = syncjson::required(*object, QStringLiteral("libraryUrl"), syncjson::string);
    const auto pending = syncjson::required(*object, QStringLiteral("pendingChanges"), pendingMap);
    const auto workspaceId = syncjson::optional(*object, QStringLiteral("workspaceId"), syncjson::string);
    const auto computer = syncjson::optional(*object, QStringLiteral("computer"), syncjson::string);
    const auto missing = syncjson::optional(*object, QStringLiteral("missingIndexes"), indexListMap);
    if (auto failure = syncjson::lastFailure(clientId, localIndex, assetIndex, remote, version, lastSync, libraryUrl,
                                             pending, workspaceId, computer, missing))
        return Failure{std::move(*failure)};
    // By position again: the order must follow the members of SyncStatus, where neighbours such as
    // databaseVersion and lastSync share a type and could be swapped unnoticed.
    return SyncStatus{*clientId,
                      *localIndex,
                      *assetIndex,
                      *remote,
                      *version,
                      *lastSync,
                      *libraryUrl,
                      *pending,
                      workspaceId->value_or(QString()),
                      computer->value_or(QString()),
                      missing->value_or(QMap<QString, QList<qint64>>())};
}

std::optional<SyncStatus> readSyncStatus(const QString& statusFilePath, FileSystem& files)
{
    QString error;
    std::optional<SyncStatus> status;
    QByteArray data;
    // Each step runs only when the one before it succeeded, and the failing one leaves its message
    // in `error`; only the last branch sets `status`.
    if (const FileResult<void> read = files.readFile(statusFilePath, kMaxStatusFileBytes, data); !read.ok()) {
        error = read.error().message;
    } else if (const auto json = parseJson(data); !json) {
        error = json.error().message;
    } else if (auto decoded = SyncStatus::fromJsonObject(*json); !decoded) {
        error = decoded.error().message;
    } else {
        status = std::move(*decoded);
    }
    // The wording is the same for every failure, a damaged file included; the message after
    // "Error:" tells the cause.
    if (!status)
        MuraLogger::info(QStringLiteral("status.json not created yet at ") + statusFilePath + QStringLiteral(" Error: ")
                         + error);
    return status;
}

SyncStatus createSyncStatus(const QString& statusFilePath, const QString& libraryUrl, const QString& workspaceId,
                            const QString& computer, FileSystem& files)
{
    // The indexes keep their defaults of 0, so the first transaction gets number 0 and the first
    // asset number 1. The status is returned even when writing it fails, which the functions
    // called have logged by then.
    SyncStatus status;
    status.localClientId = zqUUID();
    status.databaseVersion = kSyncDatabaseVersion;
    status.lastSync = QDateTime::currentSecsSinceEpoch();
    status.libraryUrl = libraryUrl;
    status.workspaceId = workspaceId;
    status.computer = computer;
    (void)writeSyncStatus(statusFilePath, status, files);
    return status;
}

std::optional<QByteArray> encodeSyncStatus(const SyncStatus& status)
{
    // Only the copy is stamped, which lets callers pass a const status; the lastSync in memory can
    // therefore lag behind the one in the file.
    SyncStatus copy = status;
    copy.lastSync = QDateTime::currentSecsSinceEpoch();
    QByteArray data = jsonPrettyData(copy.toJsonObject());
    // Even a default status encodes to an object with eight keys, so empty bytes can only mean
    // that the encoder refused a value. Returning nothing keeps them from replacing a good file.
    if (data.isEmpty()) {
        MuraLogger::warning(
            QStringLiteral("Error encoding SyncStatus: a pending change holds a value JSON cannot hold"));
        return std::nullopt;
    }
    return data;
}

bool writeSyncStatusData(const QString& statusFilePath, const QByteArray& statusData, FileSystem& files)
{
    (void)files.makeFolders(QFileInfo(statusFilePath).absolutePath());
    // The result of creating the folder is not looked at: without the folder this write fails, and
    // that failure is what gets logged.
    const FileResult<void> written = files.writeFileAtomically(statusFilePath, statusData);
    if (written.ok())
        return true;
    MuraLogger::warning(QStringLiteral("Error writing file ") + statusFilePath + QStringLiteral("\nError: ")
                        + written.error().message);
    return false;
}

bool writeSyncStatus(const QString& statusFilePath, const SyncStatus& status, FileSystem& files)
{
    const auto data = encodeSyncStatus(status);
    if (!data)
        return false;
    return writeSyncStatusData(statusFilePath, *data, files);
}
