#include "sync/SyncFileCoordinator.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileLock.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

SyncFileCoordinator::SyncFileCoordinator(QString lockFilePath, std::shared_ptr<FileSystem> files,
                                         QString temporaryFolder)
    : m_lockFilePath(std::move(lockFilePath)),
      m_fileSystem(files ? std::move(files) : FileSystem::local()),
      m_temporaryFolder(std::move(temporaryFolder))
{
}

SyncFileCoordinator::~SyncFileCoordinator() = default; // the queue waits for its writes

void SyncFileCoordinator::zqWriteData(const QByteArray& data, const QString& path)
{
    // Fire and forget: writeLocked() logs a failure, and no one waits for this write.
    m_writes.addOperation([this, data, path] { (void)writeLocked(data, path, nullptr); });
}

bool SyncFileCoordinator::zqWriteDataAndWait(QByteArrayView data, const QString& path)
{
    return writeLocked(data, path, nullptr);
}

int SyncFileCoordinator::removeStaleTemporaries(const QStringList& folders)
{
    int removed = 0;
    for (const QString& folder : folders)
        for (const FileEntry& entry : m_fileSystem->list(folder, ListDepth::everything)) {
            if (!entry.stat.isFile() || entry.stat.isLink
                || !atomicWriteTemporaryIsStale(QFileInfo(entry.name).fileName()))
                continue;
            const QString path = folder + QLatin1Char('/') + entry.name;
            if (const FileResult<void> gone = m_fileSystem->remove(path); gone.ok()) {
                MuraLogger::info(QStringLiteral("🪵 #co Removed the temporary file of an interrupted write: ")
                                 + path);
                ++removed;
            }
        }
    return removed;
}

void SyncFileCoordinator::waitForQueuedWrites()
{
    m_writes.waitUntilAllOperationsAreFinished();
}

bool SyncFileCoordinator::writeNewFileAndWait(QByteArrayView data, const QString& path, bool* existed)
{
    return writeLocked(data, path, existed);
}

bool SyncFileCoordinator::writeLocked(QByteArrayView data, const QString& path, bool* existed)
{
    if (existed)
        *existed = false;
    const auto failed = [&](const FileResult<void>& status) {
        MuraLogger::warning(QStringLiteral("🪵 #co Error writing file ") + path + QStringLiteral("\nError: ")
                            + status.error().message);
        return false;
    };
    FileResult<void> written = m_fileSystem->makeFolders(QFileInfo(path).absolutePath());
    if (!written.ok())
        return failed(written);
    // The bytes are written and flushed before the lock is taken: writers of other files need not
    // wait for that. Under the lock only the new file takes its place, after the look whether it
    // is there, so that two processes never both take the same new file.
    std::optional<FileLock> lock;
    bool refused = false;
    const auto beforeReplace = [&] {
        if (!lockForReplace(lock)) {
            refused = true;
            return false;
        }
        if (existed && m_fileSystem->stat(path).exists()) {
            *existed = true;
            refused = true;
            return false;
        }
        return true;
    };
    // The temporary folder may have gone with a rebuild of the per-device folder.
    if (!m_temporaryFolder.isEmpty())
        (void)m_fileSystem->makeFolders(m_temporaryFolder);
    written = m_fileSystem->writeFileAtomically(
        path, data, beforeReplace, [&] { lock.reset(); }, m_temporaryFolder);
    if (written.ok())
        return true;
    return refused ? false : failed(written);
}

bool SyncFileCoordinator::lockForReplace(std::optional<FileLock>& lock)
{
    if (m_lockFilePath.isEmpty())
        return true;
    (void)m_fileSystem->makeFolders(QFileInfo(m_lockFilePath).absolutePath());
    lock.emplace(m_lockFilePath);
    if (lock->lock())
        return true;
    MuraLogger::warning(QStringLiteral("🪵 #co File coordination error: ") + m_lockFilePath + QLatin1Char(' ')
                        + lock->errorString());
    return false;
}

QList<bool> SyncFileCoordinator::zqWriteFilesAndWait(const QList<AtomicFileWrite>& files)
{
    QList<bool> written(files.size(), false);
    QList<AtomicFileWrite> writable;
    QList<qsizetype> places;
    QStringList made;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString folder = QFileInfo(files[i].path).absolutePath();
        if (!made.contains(folder)) {
            if (const FileResult<void> status = m_fileSystem->makeFolders(folder); !status.ok()) {
                MuraLogger::warning(QStringLiteral("🪵 #co Error writing file ") + files[i].path
                                    + QStringLiteral("\nError: ") + status.error().message);
                continue;
            }
            made.append(folder);
        }
        writable.append(files[i]);
        places.append(i);
    }
    if (writable.isEmpty())
        return written;
    if (!m_temporaryFolder.isEmpty())
        (void)m_fileSystem->makeFolders(m_temporaryFolder);
    std::optional<FileLock> lock;
    bool refused = false;
    const QList<FileResult<void>> outcomes = m_fileSystem->writeFilesAtomically(
        writable,
        [&] {
            refused = !lockForReplace(lock);
            return !refused;
        },
        [&] { lock.reset(); }, m_temporaryFolder);
    for (qsizetype i = 0; i < outcomes.size() && i < places.size(); ++i) {
        written[places[i]] = outcomes[i].ok();
        if (!outcomes[i].ok() && !refused)
            MuraLogger::warning(QStringLiteral("🪵 #co Error writing file ") + writable[i].path
                                + QStringLiteral("\nError: ") + outcomes[i].error().message);
    }
    return written;
}

std::optional<QByteArray> SyncFileCoordinator::zqReadData(const QString& path, qint64 maxBytes) const
{
    QByteArray data;
    const FileResult<void> read = m_fileSystem->readFile(path, maxBytes, data);
    if (!read.ok() && read.error().code == FileErrorCode::tooLarge)
        MuraLogger::warning(QStringLiteral("🪵 #co File too large to read: ") + path);
    if (!read.ok())
        return std::nullopt;
    return data;
}

FileResult<QByteArray> syncReadWholeFile(const QString& path, qint64 maxBytes)
{
    QByteArray data;
    const FileResult<void> read = FileSystem::local()->readFile(path, maxBytes, data);
    if (!read)
        return Failure{read.error()};
    return data;
}
