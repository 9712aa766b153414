#include "sync/SyncOutbox.h"

#include "model/AttributeKeys.h"
#include "sync/SyncChangeRecord.h"
#include "sync/SyncFileCoordinator.h"
#include "sync/SyncStatusHolder.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTransactionStore.h"

#include "model/BaseSchema.h"

#include "foundation/FileSystem.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"
#include "foundation/ZQAsyncBlockOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
const QString kStagedSuffix = QStringLiteral(".staged");
const QString kReadySuffix = QStringLiteral(".ready");
constexpr qint64 kMaxOutboxFileBytes = qint64(1) << 30;
} // namespace

SyncOutbox::SyncOutbox(QString folder, FileSystem& files, OperationQueue& writeQueue, SyncTransactionStore& store,
                       SyncFileCoordinator& coordinator, SyncStatusHolder& status)
    : m_folder(std::move(folder)),
      m_files(files),
      m_writeQueue(writeQueue),
      m_store(store),
      m_coordinator(coordinator),
      m_status(status)
{
}

QString SyncOutbox::pathFor(qint64 sequence, bool ready) const
{
    return m_folder + QLatin1Char('/') + QString::number(sequence) + (ready ? kReadySuffix : kStagedSuffix);
}

bool SyncOutbox::keepOnDisk(Entry& entry, bool ready)
{
    const QString path = pathFor(entry.sequence, ready);
    FileResult<void> written = m_files.makeFolders(m_folder);
    if (written.ok())
        written = m_files.writeFileAtomically(path, entry.data);
    if (!written.ok()) {
        MuraLogger::warning(QStringLiteral("🕵🏻♂️ Error writing changes: ") + written.error().message);
        entry.path.clear();
        return false;
    }
    entry.path = path;
    return true;
}

void SyncOutbox::stage(const QByteArray& data)
{
    std::lock_guard guard(m_lock);
    Entry entry;
    entry.sequence = m_nextSequence++;
    entry.data = data;
    keepOnDisk(entry, false);
    m_unconfirmed = std::move(entry);
}

void SyncOutbox::confirm()
{
    {
        std::lock_guard guard(m_lock);
        if (!m_unconfirmed)
            return;
        Entry entry = std::move(*m_unconfirmed);
        m_unconfirmed.reset();
        if (entry.path.isEmpty()) {
            // The staged copy could not be written: the saved changes must not live in memory
            // only, or a stop before they reach the package would lose them.
            keepOnDisk(entry, true);
        } else {
            const QString ready = pathFor(entry.sequence, true);
            if (m_files.rename(entry.path, ready).ok())
                entry.path = ready;
        }
        m_ready.append(std::move(entry));
    }
    publishReady();
}

void SyncOutbox::discardUnconfirmed()
{
    std::lock_guard guard(m_lock);
    if (!m_unconfirmed)
        return;
    if (!m_unconfirmed->path.isEmpty())
        (void)m_files.remove(m_unconfirmed->path);
    m_unconfirmed.reset();
}

void SyncOutbox::recover(ManagedObjectContext& moc)
{
    FileSystem& fileSystem = m_files;
    const QDir folder(m_folder);
    QList<QPair<qint64, QString>> files;
    for (const FileEntry& entry : fileSystem.list(m_folder, ListDepth::children)) {
        const QString& name = entry.name;
        if (!entry.stat.isFile() || name.startsWith(QLatin1Char('.')))
            continue;
        const bool ready = name.endsWith(kReadySuffix);
        if (!ready && !name.endsWith(kStagedSuffix))
            continue;
        bool ok = false;
        const qint64 sequence = name.left(name.lastIndexOf(QLatin1Char('.'))).toLongLong(&ok);
        if (ok && sequence >= 0)
            files.append({sequence, name});
    }
    std::sort(files.begin(), files.end());
    std::lock_guard guard(m_lock);
    for (const auto& [sequence, name] : files) {
        const QString path = folder.filePath(name);
        QByteArray data;
        const FileResult<void> read = fileSystem.readFile(path, kMaxOutboxFileBytes, data);
        m_nextSequence = std::max(m_nextSequence, sequence + 1);
        if (!read.ok()
            && (read.error().code == FileErrorCode::notFound || read.error().code == FileErrorCode::tooLarge)) {
            (void)fileSystem.remove(path);
            continue;
        }
        if (!read.ok()) {
            // Kept for the next start: it may hold saved changes that are in no other place.
            MuraLogger::warning(QStringLiteral("#sync Cannot read a transaction of the outbox: ")
                                + read.error().message);
            continue;
        }
        if (name.endsWith(kStagedSuffix)) {
            bool held = false;
            moc.performAndWait([&] { held = storeHoldsTransaction(moc, data); });
            if (!held) {
                MuraLogger::info(QStringLiteral("#sync Dropping a transaction whose save did not complete"));
                (void)fileSystem.remove(path);
                continue;
            }
            MuraLogger::info(QStringLiteral("#sync Publishing a transaction saved before the last stop"));
        }
        m_ready.append({sequence, path, data});
    }
}

bool SyncOutbox::storeHoldsTransaction(ManagedObjectContext& moc, const QByteArray& data)
{
    const SyncDecodedTransaction decoded = decodeTransaction(data);
    if (!decoded.ok() || decoded.records.isEmpty())
        return false;
    // The save that belongs to the transaction gave every record in it its version at least; a
    // record the save removed is gone. Nothing else can have raised a version since the stop.
    for (const QVariant& line : decoded.records) {
        const auto record = SyncChangeRecord::fromJsonObject(line);
        if (!record || record->uid.isEmpty())
            return false;
        BaseSchema* stored = BaseSchema::zqGetRecordForce<BaseSchema>(&moc, record->uid);
        if (!stored) {
            if (!(record->deleted.value_or(false) && record->values.isEmpty()))
                return false;
            continue;
        }
        if (stored->integerValue(attr::syncTime_) < record->version)
            return false;
    }
    return true;
}

void SyncOutbox::publishReady()
{
    // One step of the serial write queue: the next one starts only once this one has ended.
    m_writeQueue.addOperation(std::make_shared<ZQAsyncBlockOperation>([this](const std::function<void()>& done) {
        publishNow();
        done();
    }));
}

int SyncOutbox::readyCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_ready.size());
}

void SyncOutbox::publishNow()
{
    // The status is written once for all transactions this pass publishes, and their outbox files
    // go only after that: a stop before it finds them again and counts the same bytes as written.
    bool published = false;
    QStringList outboxFiles;
    // Those ready now: transactions saved meanwhile come with the next pass, so that the status
    // does not wait behind a long import.
    qsizetype count = 0;
    {
        std::lock_guard guard(m_lock);
        count = m_ready.size();
    }
    for (; count > 0; --count) {
        Entry entry;
        {
            std::lock_guard guard(m_lock);
            if (m_ready.isEmpty())
                break;
            entry = m_ready.first();
        }
        if (!publishOne(entry)) {
            // Kept; the next save or read pass tries again.
            std::lock_guard guard(m_lock);
            if (!m_ready.isEmpty() && m_ready.first().sequence == entry.sequence && m_ready.first().path.isEmpty())
                keepOnDisk(m_ready.first(), true);
            break;
        }
        {
            std::lock_guard guard(m_lock);
            if (!m_ready.isEmpty() && m_ready.first().sequence == entry.sequence)
                m_ready.removeFirst();
        }
        published = true;
        if (!entry.path.isEmpty())
            outboxFiles.append(entry.path);
    }
    if (!published)
        return;
    noteOtherWriter();
    const bool counted = m_status.writeNow();
    // Only once the status counts them: a mark beyond the status is another computer's.
    if (counted && !m_writerSession.isEmpty()) {
        const SyncStatus status = m_status.copy();
        if (!m_store.writeWriterMark(status.localClientId, {m_writerSession, status.localIndex}))
            MuraLogger::warning(QStringLiteral("#sync Could not write the writer's mark of ") + status.localClientId);
    }
    for (const QString& path : std::as_const(outboxFiles))
        (void)m_files.remove(path);
}

void SyncOutbox::noteOtherWriter()
{
    if (m_writerSession.isEmpty())
        return;
    const SyncStatus status = m_status.copy();
    if (!status.otherWriter.isEmpty())
        return;
    QStringList sessions = m_store.writerMarkCopySessions(status.localClientId, true);
    if (const auto mark = m_store.writerMark(status.localClientId))
        sessions.append(mark->session);
    for (const QString& session : std::as_const(sessions)) {
        if (session == m_writerSession || session == m_previousWriterSession)
            continue;
        MuraLogger::warning(QStringLiteral("#sync Another computer writes as client ") + status.localClientId
                            + QStringLiteral(" (its session ") + session
                            + QStringLiteral("): this computer becomes a client of its own at its next start"));
        m_status.update([session](SyncStatus& s) { s.otherWriter = session; });
        return;
    }
}

bool SyncOutbox::publishOne(const Entry& entry)
{
    const SyncStatus status = m_status.copy();
    qint64 index = status.localIndex;
    for (;; ++index) {
        const auto path = m_store.transactionFilePath(status.localClientId, index);
        if (!path) {
            MuraLogger::warning(QStringLiteral("🕵🏻♂️ Error writing to file: no place for transaction ")
                                + QString::number(index));
            return false;
        }
        if (!m_files.stat(*path).exists()) {
            if (!m_store.writeTransaction(status.localClientId, index, entry.data))
                return false;
            break;
        }
        // Written before the status could say so (a stop in between): the same bytes count as
        // written; anything else keeps its number.
        if (m_coordinator.zqReadData(*path, kMaxOutboxFileBytes) == entry.data)
            break;
        MuraLogger::warning(QStringLiteral("#sync Transaction %1 exists already, not replaced: ").arg(index) + *path);
    }
    m_status.update([index](SyncStatus& s) { s.noteTransactionWritten(index); });
    return true;
}
