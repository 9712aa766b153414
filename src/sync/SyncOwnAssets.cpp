/*
 * Keeps a mutex-guarded hash from normalized path to the last noted write; paths are normalized
 * before the lock is taken, so it covers only the hash access.
 */
#include "sync/SyncOwnAssets.h"

#include <QDir>
#include <QFileInfo>

QString SyncOwnAssets::key(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void SyncOwnAssets::remember(const QString& path, Written written)
{
    const QString name = key(path);
    std::lock_guard guard(m_lock);
    m_written.insert(name, std::move(written));
}

std::optional<SyncOwnAssets::Written> SyncOwnAssets::find(const QString& path) const
{
    const QString name = key(path);
    std::lock_guard guard(m_lock);
    const auto it = m_written.constFind(name);
    if (it == m_written.constEnd())
        return std::nullopt;
    // Copied out while the lock is held, so a later remember or forget cannot touch the result.
    return *it;
}

void SyncOwnAssets::forget(const QString& path)
{
    const QString name = key(path);
    std::lock_guard guard(m_lock);
    m_written.remove(name);
}
