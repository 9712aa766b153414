#include "sync/SyncOutbox.h"

#include "model/AttributeKeys.h"
#include "sync/SyncChangeRecord.h"
#include "sync/SyncFileCoordinator.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncStatusHolder.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTransactionStore.h"

#include "model/BaseSchema.h"

#include "store/ManagedObjectContext.h"
#include "store/PersistentStore.h"

#include "foundation/FileSystem.h"
#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"
#include "foundation/ZQAsyncBlockOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {
const QString kStagedSuffix = QStringLiteral(".staged");
const QString kReadySuffix = QStringLiteral(".ready");
const QString kSentSuffix = QStringLiteral(".sent");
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

QString SyncOutbox::pathFor(qint64 sequence, Kind kind) const
{
    const QString& suffix = kind == Kind::staged ? kStagedSuffix : kind == Kind::ready ? kReadySuffix : kSentSuffix;
    return m_folder + QLatin1Char('/') + QString::number(sequence) + suffix;
}

bool SyncOutbox::keepOnDisk(Entry& entry, Kind kind)
{
    const QString path = pathFor(entry.sequence, kind);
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

void SyncOutbox::stage(const QByteArray& data, const QString& writer, ManagedObjectContext* moc)
{
    std::lock_guard guard(m_lock);
    Entry entry;
    entry.sequence = m_nextSequence++;
    entry.data = data;
    entry.writer = writer;
    // This computer left that client while the save was collected.
    renameWriter(entry, m_status.localClientId());
    // In the save's transaction the store commits the bytes with the changes or neither, and the
    // main thread waits for no disk sync of a file of its own before the save.
    if (moc && moc->addSideEntryToSave({entry.sequence, sideReady, data})) {
        entry.inStore = true;
        m_database = moc->persistentStore();
    } else {
        keepOnDisk(entry, Kind::staged);
    }
    m_unconfirmed = std::move(entry);
}

bool SyncOutbox::readBack(const Entry& entry, QByteArray& data)
{
    if (!entry.inStore)
        return !entry.path.isEmpty() && m_files.readFile(entry.path, kMaxOutboxFileBytes, data).ok();
    const std::shared_ptr<PersistentStore> database = m_database.lock();
    if (!database)
        return false;
    const StoreResult<std::optional<QByteArray>> read = database->sideEntryData(entry.sequence);
    if (!read.ok() || !read.value())
        return false;
    data = *read.value();
    return true;
}

void SyncOutbox::writeSideStates()
{
    std::map<int, QList<qint64>> byState;
    std::shared_ptr<PersistentStore> database;
    {
        std::lock_guard guard(m_lock);
        if (m_sideStates.empty())
            return;
        database = m_database.lock();
        for (const auto& [sequence, state] : m_sideStates)
            byState[state].append(sequence);
    }
    if (!database)
        return;
    for (const auto& [state, sequences] : byState) {
        const StoreResult<void> marked = database->markSideEntries(sequences, state);
        if (!marked.ok()) {
            MuraLogger::info(QStringLiteral("#sync The outbox's entries are marked later: ")
                             + marked.error().description);
            continue;
        }
        std::lock_guard guard(m_lock);
        for (const qint64 sequence : sequences) {
            // Noted again meanwhile with another state: that one is written next time.
            const auto it = m_sideStates.find(sequence);
            if (it != m_sideStates.end() && it->second == state)
                m_sideStates.erase(it);
        }
    }
}

void SyncOutbox::renameWriter(Entry& entry, const QString& client)
{
    if (entry.sentAsWriter || entry.writer == client)
        return;
    if (m_writerRenamed && !entry.data.isEmpty())
        m_writerRenamed(entry.data, entry.writer, client);
    entry.writer = client;
}

void SyncOutbox::confirm()
{
    {
        std::lock_guard guard(m_lock);
        if (!m_unconfirmed)
            return;
        Entry entry = std::move(*m_unconfirmed);
        m_unconfirmed.reset();
        if (entry.inStore) {
            // Committed with the save.
        } else if (entry.path.isEmpty()) {
            // The staged copy could not be written: the saved changes must not live in memory
            // only, or a stop before they reach the package would lose them.
            keepOnDisk(entry, Kind::ready);
        } else {
            const QString ready = pathFor(entry.sequence, Kind::ready);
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
    // A side entry went nowhere: the save that was to carry it did not commit.
    if (!m_unconfirmed->inStore && !m_unconfirmed->path.isEmpty())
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
        // What the last run sent is in the package; its start decided whether another computer wrote
        // as the same client meanwhile.
        if (name.endsWith(kSentSuffix)) {
            (void)fileSystem.remove(folder.filePath(name));
            continue;
        }
        const bool ready = name.endsWith(kReadySuffix);
        if (!ready && !name.endsWith(kStagedSuffix))
            continue;
        bool ok = false;
        const qint64 sequence = name.left(name.lastIndexOf(QLatin1Char('.'))).toLongLong(&ok);
        if (ok && sequence >= 0)
            files.append({sequence, name});
    }
    std::sort(files.begin(), files.end());
    // The side entries of the store: what was sent is in the package, as with "sent" files.
    QList<PersistentStore::SideEntry> side;
    qint64 sideAfter = 0; // beyond every side entry's sequence, sent ones included
    if (const PersistentStorePtr& database = moc.persistentStore()) {
        StoreResult<QList<PersistentStore::SideEntry>> entries = database->sideEntries();
        if (entries.ok()) {
            QList<qint64> sent;
            for (PersistentStore::SideEntry& entry : entries.value()) {
                sideAfter = std::max(sideAfter, entry.sequence + 1);
                if (entry.state == sideSent)
                    sent.append(entry.sequence);
                else
                    side.append(std::move(entry));
            }
            if (const StoreResult<void> removed = database->markSideEntries(sent, sideSent, true); !removed.ok())
                MuraLogger::info(QStringLiteral("#sync The outbox's sent entries stay until the next start: ")
                                 + removed.error().description);
        } else {
            MuraLogger::warning(QStringLiteral("#sync Cannot read the outbox's entries of the store: ")
                                + entries.error().description);
        }
        std::lock_guard guard(m_lock);
        m_database = database;
    }
    std::lock_guard guard(m_lock);
    m_nextSequence = std::max(m_nextSequence, sideAfter);
    // Files and side entries in the order of their saves, which share one count.
    auto nextSide = side.cbegin();
    const auto takeSideBefore = [&](qint64 sequence) {
        for (; nextSide != side.cend() && nextSide->sequence < sequence; ++nextSide) {
            Entry entry{nextSide->sequence, {}, nextSide->data, m_status.localClientId()};
            entry.inStore = true;
            m_ready.append(std::move(entry));
        }
    };
    for (const auto& [sequence, name] : files) {
        takeSideBefore(sequence);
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
        m_ready.append({sequence, path, data, m_status.localClientId()});
    }
    takeSideBefore(std::numeric_limits<qint64>::max());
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

void SyncOutbox::setWriterSession(const QString& session, const QString& previous)
{
    m_writerSession = session;
    m_previousWriterSession = previous;
    m_runStartIndex = m_status.copy().localIndex;
}

QString SyncOutbox::successorClientId(const QString& clientId)
{
    // Within the identifier's length however often it happens: the tail replaces an earlier one.
    constexpr qsizetype kTail = 12;
    return clientId.left(kSyncIdentifierMaxLength - kTail) + zqUUID().left(kTail);
}

void SyncOutbox::publishNow()
{
    // The status is written once for all transactions this pass publishes, and their outbox files
    // are set aside as sent only after that: a stop before it finds them again and counts the same
    // bytes as written.
    leaveTheClientIfAnotherWrites();
    writeSideStates(); // what the store refused last time
    bool published = false;
    // Those ready now: transactions saved meanwhile come with the next pass, so that the status
    // does not wait behind a long import.
    qsizetype count = 0;
    {
        std::lock_guard guard(m_lock);
        count = m_ready.size();
    }
    while (count > 0) {
        Entry entry;
        {
            std::lock_guard guard(m_lock);
            if (m_ready.isEmpty())
                break;
            entry = m_ready.first();
        }
        if (entry.data.isEmpty() && (entry.inStore || !entry.path.isEmpty())) {
            // Sent before under the client this computer left: its bytes are on disk only.
            if (!readBack(entry, entry.data)) {
                MuraLogger::warning(QStringLiteral("#sync Cannot read a sent transaction again: ") + entry.path);
                std::lock_guard guard(m_lock);
                if (!m_ready.isEmpty() && m_ready.first().sequence == entry.sequence)
                    m_ready.removeFirst();
                --count;
                continue;
            }
        }
        qint64 index = -1;
        const Published outcome = publishOne(entry, index);
        if (outcome == Published::taken) {
            // Another computer writes this client's numbers: the number is its, and so are the ones
            // after it. What this run sent goes out again first.
            const qsizetype before = readyCount();
            switchClient(QStringLiteral("its transaction is in the place of this one's next"));
            count += readyCount() - before;
            continue;
        }
        if (outcome == Published::failed) {
            // Kept; the next save or read pass tries again.
            std::lock_guard guard(m_lock);
            if (!m_ready.isEmpty() && m_ready.first().sequence == entry.sequence && m_ready.first().path.isEmpty()
                && !m_ready.first().inStore)
                keepOnDisk(m_ready.first(), Kind::ready);
            break;
        }
        {
            // Sent from now on: should this computer leave the client, it goes out again.
            std::lock_guard guard(m_lock);
            if (!m_ready.isEmpty() && m_ready.first().sequence == entry.sequence)
                m_ready.removeFirst();
            entry.sentAsWriter = entry.sentAsWriter || entry.writer == m_status.localClientId();
            entry.index = index;
            m_sent.append(std::move(entry));
        }
        published = true;
        --count;
    }
    if (!published)
        return;
    const bool counted = m_status.writeNow();
    // Only once the status counts them: a mark beyond the status is another computer's.
    if (counted && !m_writerSession.isEmpty()) {
        const SyncStatus status = m_status.copy();
        if (!m_store.writeWriterMark(status.localClientId, {m_writerSession, status.localIndex}))
            MuraLogger::warning(QStringLiteral("#sync Could not write the writer's mark of ") + status.localClientId);
    }
    // Not counted: the ready files stay, so that a stop before the status is written finds them
    // and counts their numbers (the same bytes in place) instead of taking them for another's.
    if (!counted)
        return;
    {
        std::lock_guard guard(m_lock);
        setAsideSent();
    }
    writeSideStates();
}

void SyncOutbox::setAsideSent()
{
    for (; m_sentSetAside < m_sent.size(); ++m_sentSetAside) {
        Entry& entry = m_sent[m_sentSetAside];
        if (entry.inStore) {
            m_sideStates[entry.sequence] = sideSent;
            entry.data.clear(); // read again only if this computer has to send it once more
            continue;
        }
        if (entry.path.isEmpty())
            continue;
        const QString kept = pathFor(entry.sequence, Kind::sent);
        if (m_files.rename(entry.path, kept).ok()) {
            entry.path = kept;
            entry.data.clear(); // read again only if this computer has to send it once more
        } else {
            (void)m_files.remove(entry.path);
            entry.path.clear();
        }
    }
}

void SyncOutbox::lookForAnotherWriter()
{
    m_writeQueue.addOperationAndWait([this] { leaveTheClientIfAnotherWrites(); });
}

void SyncOutbox::leaveTheClientIfAnotherWrites()
{
    if (m_writerSession.isEmpty())
        return;
    std::optional<std::pair<QString, qint64>> replaced;
    {
        std::lock_guard guard(m_lock);
        replaced.swap(m_replacedOwn);
    }
    if (replaced && replaced->first == m_status.localClientId()) {
        switchClient(QStringLiteral("a conflict copy of its transaction %1 differs").arg(replaced->second));
        return;
    }
    if (const auto other = otherWriter())
        switchClient(QStringLiteral("its session ") + *other + QStringLiteral(" marks the client folder"));
}

void SyncOutbox::noteReplacedTransactions(const QList<std::pair<QString, qint64>>& replaced)
{
    const QString client = m_status.localClientId();
    for (const auto& transaction : replaced) {
        if (transaction.first != client)
            continue;
        std::lock_guard guard(m_lock);
        m_replacedOwn = transaction;
        return;
    }
}

std::optional<QString> SyncOutbox::otherWriter()
{
    const QString client = m_status.localClientId();
    // The copies stay: the other writer, whose mark may have lost its place to this one's, learns
    // of this computer only from them.
    QStringList sessions = m_store.writerMarkCopySessions(client, false);
    if (const auto mark = m_store.writerMark(client))
        sessions.append(mark->session);
    for (const QString& session : std::as_const(sessions))
        if (isAnotherRunsSession(session))
            return session;
    return std::nullopt;
}

void SyncOutbox::switchClient(const QString& why)
{
    const QString old = m_status.localClientId();
    const QString client = successorClientId(old);
    MuraLogger::warning(QStringLiteral("#sync Another computer writes as client ") + old + QStringLiteral(" (") + why
                        + QStringLiteral("): this computer writes as client ") + client + QStringLiteral(" now"));
    const qint64 readFrom = m_runStartIndex;
    m_status.update([&](SyncStatus& s) {
        s.localClientId = client;
        s.localIndex = 0;
        // Asset numbers go on counting: an asset numbered under the old client while this runs
        // keeps a number the new one never gives out.
        const auto known = s.remoteClientIndex.constFind(old);
        s.remoteClientIndex.insert(old,
                                   known == s.remoteClientIndex.constEnd() ? readFrom : std::min(*known, readFrom));
    });
    m_runStartIndex = 0;
    m_previousWriterSession.clear();
    {
        std::lock_guard guard(m_lock);
        QList<Entry> again;
        for (Entry& entry : m_sent) {
            // Its values stay recorded as the old client's while that client's number holds them.
            if (entry.writer == old && entry.index >= 0) {
                QByteArray data = entry.data;
                if (data.isEmpty())
                    (void)readBack(entry, data);
                if (!data.isEmpty())
                    m_leftWrites.append({old, entry.index, std::move(data), client});
            }
            // A stop before they are out again finds them as ready.
            const QString ready = pathFor(entry.sequence, Kind::ready);
            if (entry.inStore)
                m_sideStates[entry.sequence] = sideReady;
            else if (!entry.path.isEmpty() && entry.path != ready && m_files.rename(entry.path, ready).ok())
                entry.path = ready;
            again.append(std::move(entry));
        }
        m_sent.clear();
        m_sentSetAside = 0;
        m_ready = again + m_ready;
        // Saves that never went out as the old client go out as the new one first: their values
        // are the new client's, before this computer reads the old client's transactions.
        for (Entry& entry : m_ready)
            renameWriter(entry, client);
        if (m_unconfirmed)
            renameWriter(*m_unconfirmed, client);
    }
    writeSideStates();
    // The new client is this computer's before anything is written as it.
    (void)m_status.writeNow();
    if (m_clientSwitched)
        m_clientSwitched(client);
}

void SyncOutbox::renameLostWrites(const QList<std::pair<QString, qint64>>& replaced)
{
    QList<LeftWrite> writes;
    {
        std::lock_guard guard(m_lock);
        for (LeftWrite& write : m_leftWrites) {
            if (replaced.contains(std::pair{write.client, write.index}))
                write.toLookAt = true;
            if (write.toLookAt)
                writes.append(write);
            write.toLookAt = false;
        }
    }
    QList<LeftWrite> lost;
    for (const LeftWrite& write : std::as_const(writes)) {
        const auto path = m_store.transactionFilePath(write.client, write.index);
        if (!path || !m_files.stat(*path).exists())
            continue;
        const std::optional<QByteArray> there = m_coordinator.zqReadData(*path, kMaxOutboxFileBytes);
        if (!there || there->isEmpty() || *there == write.data)
            continue;
        MuraLogger::warning(QStringLiteral("#sync Transaction %1 of client ").arg(write.index) + write.client
                            + QStringLiteral(" holds another computer's version now: this one's values are ")
                            + write.sentAgainAs + QStringLiteral("'s, as it went out again"));
        if (m_writerRenamed)
            m_writerRenamed(write.data, write.client, write.sentAgainAs);
        lost.append(write);
    }
    if (lost.isEmpty())
        return;
    std::lock_guard guard(m_lock);
    m_leftWrites.removeIf([&](const LeftWrite& write) {
        return std::any_of(lost.cbegin(), lost.cend(), [&](const LeftWrite& gone) {
            return gone.client == write.client && gone.index == write.index;
        });
    });
}

SyncOutbox::Published SyncOutbox::publishOne(const Entry& entry, qint64& index)
{
    const SyncStatus status = m_status.copy();
    index = status.localIndex;
    for (;; ++index) {
        const auto path = m_store.transactionFilePath(status.localClientId, index);
        if (!path) {
            MuraLogger::warning(QStringLiteral("🕵🏻♂️ Error writing to file: no place for transaction ")
                                + QString::number(index));
            return Published::failed;
        }
        if (!m_files.stat(*path).exists()) {
            if (!m_store.writeTransaction(status.localClientId, index, entry.data))
                return Published::failed;
            break;
        }
        // Written before the status could say so (a stop in between): the same bytes count as
        // written. Other bytes are another computer's and stay as they are.
        if (m_coordinator.zqReadData(*path, kMaxOutboxFileBytes) == entry.data)
            break;
        MuraLogger::warning(QStringLiteral("#sync Transaction %1 exists already, not replaced: ").arg(index) + *path);
        if (!m_writerSession.isEmpty())
            return Published::taken;
    }
    m_status.update([index](SyncStatus& s) { s.noteTransactionWritten(index); });
    return Published::written;
}
