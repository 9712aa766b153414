#pragma once

#include "sync/SyncStatus.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class FileSystem;
class OperationQueue;

// The sync status of one open library, shared by the main thread (saves), the write queue and the
// read operations: every look and change goes through its lock, and it is written to its file in
// the order the writes were asked for.
class SyncStatusHolder
{
public:
    // Writes go to `fileUrl` through `files`, queued on `writeQueue`.
    SyncStatusHolder(SyncStatus status, QString fileUrl, FileSystem& files, OperationQueue& writeQueue);

    SyncStatus copy() const;
    QString localClientId() const;
    // Runs `change` on the status under the lock.
    void update(const std::function<void(SyncStatus&)>& change);
    // Queues the writing of the status as it is when the write runs (one write for the saves
    // asked for before it starts).
    void save();
    // Writes the status as it is now (on the write queue); false, logged, when that failed.
    bool writeNow() const;

    const QString& fileUrl() const { return m_fileUrl; }

private:
    mutable std::mutex m_lock;
    SyncStatus m_status;
    const QString m_fileUrl;
    FileSystem& m_files;
    OperationQueue& m_writeQueue;
    std::atomic<bool> m_saveQueued{false};
};
