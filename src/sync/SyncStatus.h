#pragma once

#include "foundation/FileSystem.h"
#include "foundation/JsonReader.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// A remote change that could not be applied yet, kept until its record exists.
struct PendingChangeData
{
    QString uid;
    QVariantMap change; // the change record exactly as read (any JSON values)
    qint64 vtRemote = 0;
    qint64 transactionTimestamp = 0;
    QString remoteClientId;

    QVariantMap toJsonObject() const;
    static JsonResult<PendingChangeData> fromJsonObject(const QVariant& value);

    bool operator==(const PendingChangeData&) const = default;
};

// The per-device sync status of one library ("status-5.json" in the per-device folder): who this
// computer is inside the library and how far it has written and read the transaction logs.
struct SyncStatus
{
    QString localClientId;
    qint64 localIndex = 0;                   // next own transaction number; equals the number written so far
    qint64 localAssetIndex = 0;              // last own asset number stored; the next asset is this + 1
    QMap<QString, qint64> remoteClientIndex; // other client id -> its next transaction to read
    qint64 databaseVersion = 5;
    qint64 lastSync = 0; // seconds since 1970, stamped on every encoding
    QString libraryUrl;
    QMap<QString, QList<PendingChangeData>> pendingChanges; // record uid -> changes in arrival order
    // The library the status belongs to (its info.json identity); empty in a status written before
    // it was recorded. A status copied from another library or computer must not be taken over.
    QString workspaceId;
    // The computer and user the status belongs to (syncComputerId); empty in a status written before
    // it was recorded. A per-device folder copied onto another computer names this computer's client:
    // both would write the same transaction numbers.
    QString computer;
    // Client id -> numbers below its read position that a fresh build found missing and read past
    // (the cloud folder may bring a client's files in any order, and a file on its way would be
    // passed for good), or that are to be read again (a cloud folder put another computer's version
    // in place of one read); each is read as soon as it is there. Absent in the file when empty.
    QMap<QString, QList<qint64>> missingIndexes;

    // The next transaction of `clientId` to read (0 for a client not seen yet).
    qint64 readPosition(const QString& clientId) const { return remoteClientIndex.value(clientId, 0); }
    // Records a transaction file of this client as written: the next one gets the number after it.
    // Call only once the file is complete on disk.
    void noteTransactionWritten(qint64 index);

    QVariantMap toJsonObject() const;
    static JsonResult<SyncStatus> fromJsonObject(const QVariant& value);

    bool operator==(const SyncStatus&) const = default;
};

inline constexpr qint64 kSyncDatabaseVersion = 5;

// Reads and decodes the status file; nothing (logged at info level) when it is missing, unreadable
// or lacks one of its keys.
std::optional<SyncStatus> readSyncStatus(const QString& statusFilePath, FileSystem& files = *FileSystem::local());
// A new status: a new client id, nothing written or read yet, created now; written to the file at once.
SyncStatus createSyncStatus(const QString& statusFilePath, const QString& libraryUrl, const QString& workspaceId = {},
                            const QString& computer = {}, FileSystem& files = *FileSystem::local());
// The file bytes of a copy of `status` stamped with the current time (the argument is not changed).
std::optional<QByteArray> encodeSyncStatus(const SyncStatus& status);
// Creates the folder, then replaces the file atomically.
[[nodiscard]] bool writeSyncStatusData(const QString& statusFilePath, const QByteArray& statusData,
                                       FileSystem& files = *FileSystem::local());
[[nodiscard]] bool writeSyncStatus(const QString& statusFilePath, const SyncStatus& status,
                                   FileSystem& files = *FileSystem::local());
