#include "sync/SyncRemoteReader.h"

#include "sync/SyncConflictScan.h"
#include "sync/SyncEntityCache.h"
#include "sync/SyncHistoryCache.h"
#include "sync/SyncJsonValue.h"
#include "sync/SyncLibraryHost.h"
#include "sync/SyncTransactionReadAhead.h"
#include "sync/SyncTransactionRecords.h"
#include "sync/SyncTransactionStore.h"

#include "model/BaseSchema.h"

#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A large first file beside many small ones asks for no more room than this.
constexpr qsizetype kMostRecordsReserved = qsizetype(1) << 20;

// The missing numbers of one client that a fresh build remembers, the highest ones: a file on its
// way is one of the newest, and a folder made to hold a vast gap must not fill the status.
constexpr qsizetype kMostMissingRemembered = 1000;

// Remembers the numbers from `first` to before `end`, to be read once they are there: those a fresh
// build reads past (the cloud folder may bring a client's files in any order, and one of them may
// be on its way), or those to be read again.
void rememberMissing(QList<qint64>& missing, qint64 first, qint64 end)
{
    for (qint64 index = std::max(first, end - kMostMissingRemembered); index < end; ++index)
        missing.append(index);
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    if (missing.size() > kMostMissingRemembered)
        missing.remove(0, missing.size() - kMostMissingRemembered);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Why a file that could not be decoded is damaged.
SyncDamagedFile::Reason damageOf(const SyncDecodedTransaction& decoded)
{
    using Reason = SyncDamagedFile::Reason;
    if (decoded.error) {
        switch (*decoded.error) {
        case SyncTransactionError::missingData: return Reason::empty;
        case SyncTransactionError::invalidHeader: return Reason::badHeader;
        case SyncTransactionError::dataCorruption: return Reason::sizeMismatch;
        case SyncTransactionError::invalidChecksum: return Reason::checksumMismatch;
        }
    }
    if (!decoded.jsonError.isEmpty())
        return Reason::undecodableLine;
    return Reason::unreadable;
}

// A file of the client that is there but could not be checked: logged and listed.
void noteBroken(const QString& clientId, qint64 index, const SyncTransactionStore::ReadResult& read,
                SyncReadResult& result)
{
    MuraLogger::warning(QStringLiteral("Error reading file: ") + read.path + QLatin1Char(' ') + read.errorText);
    result.damagedFiles.append({clientId, index, read.path, damageOf(read.transaction.result())});
}

// Whether every line of a checked file is a record; one that holds other lines is logged and listed,
// and none of its lines is merged.
bool holdsOnlyRecords(const QString& clientId, qint64 index, const SyncTransactionStore::ReadResult& read,
                      SyncReadResult& result)
{
    if (read.transaction.allObjects())
        return true;
    MuraLogger::warning(QStringLiteral("#sync #read 💥 Skipping a file whose lines are not all records: ") + read.path);
    result.damagedFiles.append({clientId, index, read.path, SyncDamagedFile::Reason::notAllRecords});
    return false;
}

} // namespace

SyncRemoteReader::SyncRemoteReader(const SyncMergeParts& merge, SyncTransactionStore& transactions,
                                   SyncConflictScan& conflicts)
    : m_merge(merge), m_transactions(transactions), m_conflicts(conflicts)
{
}

SyncReadResult SyncRemoteReader::applyRemoteChanges(ManagedObjectContext& moc, const SyncStatus& status,
                                                    bool firstRound)
{
    SyncReadResult result;
    result.ran = true;
    const bool fresh = m_merge.freshBuild;
    if (fresh)
        MuraLogger::info(QStringLiteral("#sync #read 🐝 Fresh build - starts!"));
    MuraLogger::debug(QStringLiteral("#sync #read 🐝 Applying remote changes"));
    if (firstRound)
        m_merge.host.duplicatesFillCache(moc);
    QStringList differing;
    m_conflicts.resolve(&differing);
    m_merge.records.startPass(moc, fresh);

    result.positions.emplace(status);
    result.pendingChanges = status.pendingChanges;
    result.missingIndexes = status.missingIndexes;
    readAgainWhatTheCloudReplaced(differing, status.localClientId, result);
    if (m_beforeMerging)
        m_beforeMerging(result.replacedTransactions);
    SyncTaxValueCache taxValueCache;
    SyncChangeApplier applier(m_merge, moc, taxValueCache);
    SyncTransactionReadAhead files(m_transactions);

    for (const QString& clientId : m_transactions.clientIds()) {
        if (clientId == status.localClientId)
            continue;
        readClient(clientId, moc, applier, files, result);
    }
    processPersistentPendingChanges(m_merge.records, fresh, moc, applier, result.pendingChanges, result.appliedChanges);
    result.beatenKeys = applier.beatenKeys();
    if (result.appliedChanges > 0)
        MuraLogger::info(QStringLiteral("#sync #read ✅ Applied ") + QString::number(result.appliedChanges)
                         + QStringLiteral(" changes from remote sources. firstRun=") + boolText(fresh));
    return result;
}

void SyncRemoteReader::readClient(const QString& clientId, ManagedObjectContext& moc, SyncChangeApplier& applier,
                                  SyncTransactionReadAhead& files, SyncReadResult& result)
{
    const bool fresh = m_merge.freshBuild;
    SyncTransactionStore& store = m_transactions;
    readMissingOnes(clientId, moc, applier, files, result);
    qint64 index = result.positions->position(clientId);
    // In a fresh build, a number may be missing (a write that failed long ago); it is skipped only
    // when a higher number exists, and only names of the numbered layout count.
    QList<qint64> present;
    if (fresh)
        present = store.transactionIndexes(clientId);
    // The next file, taken (and its first records queued for parsing) when the last records of the
    // one being merged were handed out: its first batch is parsed while those are merged. Both are
    // held at a fixed place, since the records read their file where it is.
    std::unique_ptr<SyncTransactionStore::ReadResult> following;
    std::unique_ptr<SyncTransactionRecords> followingRecords;
    bool reserved = false;
    for (;;) {
        std::unique_ptr<SyncTransactionStore::ReadResult> taken =
            following ? std::move(following)
                      : std::make_unique<SyncTransactionStore::ReadResult>(files.read(clientId, index));
        std::unique_ptr<SyncTransactionRecords> records = std::move(followingRecords);
        SyncTransactionStore::ReadResult& read = *taken;
        if (read.outcome == SyncTransactionStore::ReadOutcome::missing) {
            if (fresh) {
                const auto next = std::upper_bound(present.cbegin(), present.cend(), index);
                if (next != present.cend()) {
                    MuraLogger::warning(QStringLiteral("#sync #read 💥 ⏭️ Skipping missing file at index ")
                                        + QString::number(index) + QStringLiteral(" for client ") + clientId);
                    rememberMissing(result.missingIndexes[clientId], index, *next);
                    index = *next;
                    continue;
                }
            }
            break;
        }
        if (read.outcome == SyncTransactionStore::ReadOutcome::refused) {
            MuraLogger::warning(QStringLiteral("#sync #read 💥 Error getting file url for ") + clientId
                                + QStringLiteral(" at index ") + QString::number(index));
            break;
        }
        if (read.outcome == SyncTransactionStore::ReadOutcome::broken) {
            noteBroken(clientId, index, read, result);
            break;
        }
        // The next file is read while this one is merged.
        files.readAhead(clientId, index + 1);
        const SyncTransactionLines& file = read.transaction;
        QSet<QString> affectedKeys;
        if (holdsOnlyRecords(clientId, index, read, result)) {
            if (!fresh)
                MuraLogger::info(QStringLiteral("#sync #read Applying ") + QString::number(file.size())
                                 + QStringLiteral(" changes from ") + read.path);
            const qint64 t = file.header().t;
            if (fresh && !reserved) {
                // The client's files hold about as many records each as its first: room for all of
                // them at once instead of growing the tables a hundred times.
                reserved = true;
                const qsizetype expected =
                    std::min(file.size() * std::max<qsizetype>(1, present.size()), kMostRecordsReserved);
                m_merge.records.reserve(expected);
                m_merge.history.reserve(expected);
                moc.reserveForInserts(expected);
            }
            if (!records)
                records = std::make_unique<SyncTransactionRecords>(file, files.recordWorker());
            for (const SyncTransactionRecords::Batch* batch = &records->next(); !batch->empty();
                 batch = &records->next()) {
                if (records->gaveAll() && !following) {
                    following = std::make_unique<SyncTransactionStore::ReadResult>(files.read(clientId, index + 1));
                    if (following->outcome == SyncTransactionStore::ReadOutcome::read
                        && following->transaction.allObjects())
                        followingRecords =
                            std::make_unique<SyncTransactionRecords>(following->transaction, files.recordWorker());
                }
                mergeRecords(*batch, clientId, read.path, t, moc, applier, affectedKeys, result);
                // A fresh build's records go into the store while the next ones are merged; the
                // save writes again the few that change after.
                if (fresh)
                    moc.writeInsertedAhead();
            }
        }
        if (!fresh)
            MuraLogger::info(QStringLiteral("#sync #read 🐜 Processed successfully cid=") + clientId
                             + QStringLiteral(" index=") + QString::number(index) + QStringLiteral(" with ")
                             + QString::number(file.size()) + QStringLiteral(" changes. Affected keys: ")
                             + QString::number(affectedKeys.size()));
        records.reset(); // before its file goes
        files.discard(std::move(read));
        ++index;
        result.positions->noteMerged(clientId, index);
    }
}

void SyncRemoteReader::mergeRecords(const SyncTransactionRecords::Batch& batch, const QString& clientId,
                                    const QString& path, qint64 t, ManagedObjectContext& moc,
                                    SyncChangeApplier& applier, QSet<QString>& affectedKeys, SyncReadResult& result)
{
    for (const SyncTransactionRecords::Record& line : batch) {
        const auto& record = *static_cast<const QVariantMap*>(line.value.constData());
        const std::optional<QString>& uid = line.uid;
        if (!uid || uid->isEmpty()) {
            MuraLogger::warning(QStringLiteral("#sync #read 💥 Invalid change without id in ") + path);
            continue;
        }
        const qint64 version = line.version;
        if (line.hasKind || m_merge.records.find(*uid, moc)) {
            if (applier.applySingleChange(record, line.kind, *uid, version, t, clientId, affectedKeys))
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
        if (!m_merge.freshBuild)
            MuraLogger::debug(QStringLiteral("#sync #read 📝 Storing pending change for uid=") + *uid
                              + QStringLiteral(" (no _type)"));
    }
}

void SyncRemoteReader::readAgainWhatTheCloudReplaced(const QStringList& differing, const QString& localClientId,
                                                     SyncReadResult& result) const
{
    const QDir transactions(m_transactions.transactionsFolder());
    for (const QString& path : differing) {
        const QString relative = transactions.relativeFilePath(path);
        const QString clientId = relative.section(QLatin1Char('/'), 0, 0);
        const auto index = SyncTransactionStore::transactionIndexFromRelativePath(relative.section(QLatin1Char('/'), 1),
                                                                                  m_transactions.extension());
        // This computer's own folder is read by none of its passes; a client it leaves is read again
        // from where this run began.
        if (!index || clientId.isEmpty() || relative.startsWith(QStringLiteral("..")))
            continue;
        result.replacedTransactions.append({clientId, *index});
        if (clientId == localClientId)
            continue;
        // Two computers wrote that number as one client (a cloned disk): the cloud client kept one
        // version in place, perhaps in place of the one read here. Reading on from it in number order
        // settles every key as a reader that met only the final files does.
        const qint64 position = result.positions->position(clientId);
        if (*index >= position)
            continue;
        MuraLogger::info(QStringLiteral("#sync #read 🪢 Transaction ") + QString::number(*index)
                         + QStringLiteral(" of client ") + clientId
                         + QStringLiteral(" may have been replaced since it was read: reading it again, and the ")
                         + QString::number(position - *index - 1) + QStringLiteral(" after it"));
        rememberMissing(result.missingIndexes[clientId], *index, position);
    }
}

void SyncRemoteReader::readMissingOnes(const QString& clientId, ManagedObjectContext& moc, SyncChangeApplier& applier,
                                       SyncTransactionReadAhead& files, SyncReadResult& result)
{
    const auto found = result.missingIndexes.find(clientId);
    if (found == result.missingIndexes.end())
        return;
    QList<qint64> stillMissing;
    for (const qint64 index : std::as_const(*found)) {
        SyncTransactionStore::ReadResult read = files.read(clientId, index);
        if (read.outcome == SyncTransactionStore::ReadOutcome::missing) {
            stillMissing.append(index);
            continue;
        }
        if (read.outcome == SyncTransactionStore::ReadOutcome::refused)
            continue;
        if (read.outcome == SyncTransactionStore::ReadOutcome::broken) {
            // Perhaps still being written: tried again by the next pass.
            noteBroken(clientId, index, read, result);
            stillMissing.append(index);
            continue;
        }
        const SyncTransactionLines& file = read.transaction;
        QSet<QString> affectedKeys;
        if (holdsOnlyRecords(clientId, index, read, result)) {
            MuraLogger::info(QStringLiteral("#sync #read Applying ") + QString::number(file.size())
                             + QStringLiteral(" changes from ") + read.path
                             + QStringLiteral(", which an earlier read found missing"));
            SyncTransactionRecords records(file, files.recordWorker());
            for (const SyncTransactionRecords::Batch* batch = &records.next(); !batch->empty(); batch = &records.next())
                mergeRecords(*batch, clientId, read.path, file.header().t, moc, applier, affectedKeys, result);
        }
        files.discard(std::move(read));
    }
    if (stillMissing.isEmpty())
        result.missingIndexes.erase(found);
    else
        *found = stillMissing;
}
