#include "sync/SyncRemoteReader.h"

#include "sync/SyncChangeApplier.h"
#include "sync/SyncConflictCopies.h"
#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncJsonValue.h"
#include "sync/SyncTransactionReadAhead.h"

#include "model/BaseSchema.h"

#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The records of a file (all objects) in the order they are merged: records of other kinds first,
// so that tags, contacts and tax values exist before the documents that name them. The records
// stay in the file's list, which outlives the merge.
struct OrderedRecord
{
    const QVariantMap* record;
    bool hasKind;
};

std::vector<OrderedRecord> ordered(const QVariantList& records)
{
    std::vector<OrderedRecord> result;
    result.reserve(std::size_t(records.size()));
    std::vector<OrderedRecord> documents;
    for (const QVariant& line : records) {
        const auto* record = static_cast<const QVariantMap*>(line.constData());
        const auto kind = syncjson::string(record->value(QStringLiteral("_type")));
        if (kind == u"doc")
            documents.push_back({record, true});
        else
            result.push_back({record, kind.has_value()});
    }
    result.insert(result.end(), documents.begin(), documents.end());
    return result;
}

} // namespace

SyncRemoteReader::SyncRemoteReader(SyncDataObserverCRDT& engine) : m_engine(engine)
{
}

SyncReadResult SyncRemoteReader::applyRemoteChanges(ManagedObjectContext& moc)
{
    SyncReadResult result;
    if (!m_engine.beginReadPass())
        return result;
    result.ran = true;
    const bool fresh = m_engine.freshBuild();
    if (fresh)
        MuraLogger::info(QStringLiteral("#sync #read 🐝 Fresh build - starts!"));
    MuraLogger::debug(QStringLiteral("#sync #read 🐝 Applying remote changes"));
    if (m_engine.syncRound() == 1)
        m_engine.library().duplicatesFillCache(moc);
    resolveConflictsAt(m_engine.packagePath(), m_engine.fileSystem());
    m_engine.clearEntityCache();
    if (fresh)
        m_engine.noteStoreContents(moc);

    const SyncStatus status = m_engine.statusCopy();
    result.positions.emplace(status);
    result.pendingChanges = status.pendingChanges;
    SyncTaxValueCache taxValueCache;
    SyncChangeApplier applier(m_engine, moc, taxValueCache);
    SyncTransactionReadAhead files(m_engine.transactionStore());

    for (const QString& clientId : m_engine.transactionStore().clientIds()) {
        if (clientId == status.localClientId)
            continue;
        readClient(clientId, moc, applier, files, result);
    }
    processPersistentPendingChanges(m_engine, moc, applier, result.pendingChanges, result.appliedChanges);
    if (result.appliedChanges > 0)
        MuraLogger::info(QStringLiteral("#sync #read ✅ Applied ") + QString::number(result.appliedChanges) +
                         QStringLiteral(" changes from remote sources. firstRun=") + boolText(fresh));
    m_engine.endReadPass();
    return result;
}

void SyncRemoteReader::readClient(const QString& clientId, ManagedObjectContext& moc, SyncChangeApplier& applier,
                                  SyncTransactionReadAhead& files, SyncReadResult& result)
{
    const bool fresh = m_engine.freshBuild();
    SyncTransactionStore& store = m_engine.transactionStore();
    qint64 index = result.positions->position(clientId);
    // In a fresh build, a number may be missing (a write that failed long ago); it is skipped only
    // when a higher number exists, and only names of the numbered layout count.
    QList<qint64> present;
    if (fresh)
        present = store.transactionIndexes(clientId);
    for (;;) {
        SyncTransactionStore::ReadResult read = files.read(clientId, index);
        if (read.outcome == SyncTransactionStore::ReadOutcome::missing) {
            if (fresh) {
                const auto next = std::upper_bound(present.cbegin(), present.cend(), index);
                if (next != present.cend()) {
                    MuraLogger::warning(QStringLiteral("#sync #read 💥 ⏭️ Skipping missing file at index ") +
                                        QString::number(index) + QStringLiteral(" for client ") + clientId);
                    index = *next;
                    continue;
                }
            }
            break;
        }
        if (read.outcome == SyncTransactionStore::ReadOutcome::refused) {
            MuraLogger::warning(QStringLiteral("#sync #read 💥 Error getting file url for ") + clientId +
                                QStringLiteral(" at index ") + QString::number(index));
            break;
        }
        if (read.outcome == SyncTransactionStore::ReadOutcome::broken) {
            MuraLogger::warning(QStringLiteral("Error reading file: ") + read.path + QLatin1Char(' ') + read.errorText);
            break;
        }
        // The next file is read while this one is merged.
        files.readAhead(clientId, index + 1);
        const QVariantList& records = read.transaction.records;
        const bool allObjects =
            std::all_of(records.cbegin(), records.cend(), [](const QVariant& r) { return syncjson::isObject(r); });
        QSet<QString> affectedKeys;
        if (!allObjects) {
            MuraLogger::warning(QStringLiteral("#sync #read 💥 Skipping a file whose lines are not all records: ") +
                                read.path);
        } else {
            if (!fresh)
                MuraLogger::info(QStringLiteral("#sync #read Applying ") + QString::number(records.size()) +
                                 QStringLiteral(" changes from ") + read.path);
            const qint64 t = read.transaction.header.t;
            for (const auto& [line, hasKind] : ordered(records)) {
                const QVariantMap& record = *line;
                const auto uid = syncjson::string(record.value(QStringLiteral("_id")));
                if (!uid || uid->isEmpty()) {
                    MuraLogger::warning(QStringLiteral("#sync #read 💥 Invalid change without id in ") + read.path);
                    continue;
                }
                const qint64 version = syncjson::integer(record.value(QStringLiteral("_v"))).value_or(0);
                if (hasKind || m_engine.cachedObject(*uid, moc)) {
                    if (applier.applySingleChange(record, *uid, version, t, clientId, affectedKeys))
                        ++result.appliedChanges;
                    continue;
                }
                PendingChangeData pending;
                pending.uid = *uid;
                pending.change = record;
                pending.vtRemote = version;
                pending.transactionTimestamp = t;
                pending.remoteClientId = clientId;
                result.pendingChanges[*uid].append(pending);
                if (!fresh)
                    MuraLogger::debug(QStringLiteral("#sync #read 📝 Storing pending change for uid=") + *uid +
                                      QStringLiteral(" (no _type)"));
            }
        }
        if (!fresh)
            MuraLogger::info(QStringLiteral("#sync #read 🐜 Processed successfully cid=") + clientId +
                             QStringLiteral(" index=") + QString::number(index) + QStringLiteral(" with ") +
                             QString::number(records.size()) + QStringLiteral(" changes. Affected keys: ") +
                             QString::number(affectedKeys.size()));
        files.discard(std::move(read));
        ++index;
        result.positions->noteMerged(clientId, index);
    }
}
