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
    // status (the outbox counts written transactions on the same queue).
    m_writeQueue.addOperation([this] { writeNow(); });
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
