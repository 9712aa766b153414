#pragma once

#include "foundation/FileLock.h"
#include "foundation/FileSystem.h"
#include "foundation/OperationQueue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

// Reads and writes of package files that other programs (the cloud client, a second instance of
// this program) may touch at the same time. A write creates the missing folders and replaces the
// file atomically, so a reader sees the old or the complete new file, never a part; while it runs,
// the advisory lock file (when one is given) keeps the writes of the processes of this computer
// apart. Cloud clients ignore such locks; atomic replacement is what protects against them.
class SyncFileCoordinator
{
public:
    // `lockFilePath` empty: writes are not locked across processes. `files` null: the computer's.
    // `temporaryFolder` (outside the package) holds the temporary files of the writes where the
    // file system allows it, so that a cloud client never carries them off, nor the ones a crash
    // leaves; empty: beside the file written.
    explicit SyncFileCoordinator(QString lockFilePath = {}, std::shared_ptr<FileSystem> files = {},
                                 QString temporaryFolder = {});
    ~SyncFileCoordinator(); // waits for writes still queued by zqWriteData
    SyncFileCoordinator(const SyncFileCoordinator&) = delete;
    SyncFileCoordinator& operator=(const SyncFileCoordinator&) = delete;

    // Queues the write and returns at once; the outcome is only logged.
    void zqWriteData(const QByteArray& data, const QString& path);
    // Writes and returns true once the complete file is in place.
    [[nodiscard]] bool zqWriteDataAndWait(QByteArrayView data, const QString& path);
    // Writes several files as zqWriteDataAndWait writes each, their flushes to disk grouped (see
    // atomicWriteFiles): true for each file that is complete in place, in the order given.
    [[nodiscard]] QList<bool> zqWriteFilesAndWait(const QList<AtomicFileWrite>& files);
    // The same for a file that must not exist yet: when it does, nothing is written, `existed` is
    // set and the result is false.
    [[nodiscard]] bool writeNewFileAndWait(QByteArrayView data, const QString& path, bool* existed);
    // The whole file, or nothing (silently) when it is missing or unreadable; a file larger than
    // `maxBytes` is refused with a warning, so that a damaged package cannot exhaust memory.
    std::optional<QByteArray> zqReadData(const QString& path, qint64 maxBytes = kDefaultMaxReadBytes) const;

    // Removes the temporary files of interrupted writes of this computer below `folders` (its
    // temporary folder, its own folders in the package): those of processes no longer running, and
    // those of older builds, which named no process. Gives how many went.
    int removeStaleTemporaries(const QStringList& folders);

    // Blocks until every write queued so far has finished.
    void waitForQueuedWrites();

    // What the reads and writes go through.
    FileSystem& fileSystem() const { return *m_fileSystem; }

    static constexpr qint64 kDefaultMaxReadBytes = qint64(1) << 30;

private:
    // `existed` null: replace; otherwise write only a file that is not there yet.
    [[nodiscard]] bool writeLocked(QByteArrayView data, const QString& path, bool* existed);
    // Takes the advisory lock (when there is one) for a replacing; false, logged, when refused.
    [[nodiscard]] bool lockForReplace(std::optional<FileLock>& lock);

    QString m_lockFilePath;
    std::shared_ptr<FileSystem> m_fileSystem;
    QString m_temporaryFolder;
    OperationQueue m_writes{QStringLiteral("file writes"), 0}; // as many at once as there are cores
};

// Reads a whole file of at most `maxBytes`; a failure with the reason when it cannot.
FileResult<QByteArray> syncReadWholeFile(const QString& path, qint64 maxBytes);
