#include "sync/SyncStatusHolder.h"

#include "foundation/FileSystem.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"

SyncStatusHolder::SyncStatusHolder(SyncStatus status, QString fileUrl, FileSystem& files, OperationQueue& writeQueue)
    : m_status(std::move(status)), m_fileUrl(std::move(fileUrl)), m_files(files), m_writeQueue(writeQueue)
{
}

SyncStatus SyncStatusHolder::copy() const
{
    std::lock_guard guard(m_lock);
    return m_status;
}

QString SyncStatusHolder::localClientId() const
{
    std::lock_guard guard(m_lock);
    return m_status.localClientId;
}

void SyncStatusHolder::update(const std::function<void(SyncStatus&)>& change)
{
    std::lock_guard guard(m_lock);
    change(m_status);
}

void SyncStatusHolder::save()
{
    // The copy is taken when the write runs, so that a write queued earlier never replaces a newer
    // status (the outbox counts written transactions on the same queue). For the same reason a
    // write that is queued and has not started yet serves every save asked for meanwhile: a store
    // of many files writes the status once, not once a file.
    if (m_saveQueued.exchange(true))
        return;
    m_writeQueue.addOperation([this] {
        m_saveQueued = false; // before the copy: a later save finds its change in it or queues anew
        writeNow();
    });
}

bool SyncStatusHolder::writeNow() const
{
    std::optional<QByteArray> data;
    {
        std::lock_guard guard(m_lock);
        data = encodeSyncStatus(m_status);
    }
    if (data && !writeSyncStatusData(m_fileUrl, *data, m_files)) {
        MuraLogger::warning(QStringLiteral("#sync Error writing status ") + m_fileUrl);
        return false;
    }
    return true;
}
