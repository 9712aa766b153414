#include "sync/SyncInitialTransaction.h"

#include "sync/SyncIdentifier.h"
#include "sync/SyncJsonValue.h"
#include "sync/SyncTransaction.h"

#include "foundation/AtomicFile.h"
#include "foundation/Decimal.h"
#include "foundation/DistributedFile.h"
#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

bool transactionWriteInitalChanges(const QString& packagePath, const QString& /*workspaceId*/,
                                   const QString& localClientId, const QVariantList& changes, FileSystem& files)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVariantList records;
    for (const QVariant& element : changes) {
        if (!syncjson::isObject(element))
            continue;
        QVariantMap record = element.toMap();
        XLogAssert(syncjson::string(record.value(QStringLiteral("_type"))).has_value(), QString());
        if (!syncjson::integral(record.value(QStringLiteral("_v"))))
            record.insert(QStringLiteral("_v"), qint64(0));
        if (!syncjson::string(record.value(QStringLiteral("_id"))))
            record.insert(QStringLiteral("_id"), zqUUID());
        if (record.value(QStringLiteral("_deleted")).typeId() != QMetaType::Bool)
            record.insert(QStringLiteral("_deleted"), false);
        const QVariant created = record.value(QStringLiteral("created"));
        const bool isNumber = syncjson::integer(created) || created.typeId() == QMetaType::Double
                              || created.typeId() == qMetaTypeId<Decimal>();
        if (!isNumber)
            record.insert(QStringLiteral("created"), now);
        records.append(record);
    }
    if (!isSyncIdentifier(localClientId)) {
        MuraLogger::error(QStringLiteral("Error writing changes: not a client id: ") + localClientId);
        return false;
    }
    const QString folder = QDir::cleanPath(packagePath) + QStringLiteral("/transactions/") + localClientId;
    const QString file = zqDistributedFileURL(folder, 0, true, QStringLiteral(".dat"));
    FileResult<void> written = files.makeFolders(QFileInfo(file).absolutePath());
    if (written.ok())
        written = files.writeFileAtomically(file, encodeTransaction(records, now));
    if (!written.ok()) {
        MuraLogger::error(QStringLiteral("Error writing changes: ")
                          + (written.error().message.isEmpty() ? file : written.error().message));
        return false;
    }
    return true;
}
