#include "sync/SyncFileCoordinator.h"

#include "foundation/AtomicFile.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <optional>

SyncFileCoordinator::SyncFileCoordinator(QString lockFilePath)
    : m_lockFilePath(std::move(lockFilePath)), m_pool(std::make_unique<QThreadPool>())
{
}

SyncFileCoordinator::~SyncFileCoordinator()
{
    m_pool->waitForDone();
}

void SyncFileCoordinator::zqWriteData(const QByteArray& data, const QString& path)
{
    m_pool->start([this, data, path] { writeLocked(data, path, nullptr); });
}

bool SyncFileCoordinator::zqWriteDataAndWait(QByteArrayView data, const QString& path)
{
    return writeLocked(data, path, nullptr);
}

void SyncFileCoordinator::waitForQueuedWrites()
{
    m_pool->waitForDone();
}

bool SyncFileCoordinator::zqWriteNewFileAndWait(QByteArrayView data, const QString& path, bool* existed)
{
    return writeLocked(data, path, existed);
}

bool SyncFileCoordinator::writeLocked(QByteArrayView data, const QString& path, bool* existed)
{
    if (existed)
        *existed = false;
    std::optional<FileLock> lock;
    if (!m_lockFilePath.isEmpty()) {
        QDir().mkpath(QFileInfo(m_lockFilePath).absolutePath());
        lock.emplace(m_lockFilePath);
        if (!lock->lock()) {
            MuraLogger::warning(QStringLiteral("🪵 #co File coordination error: ") + m_lockFilePath +
                                QLatin1Char(' ') + lock->errorString());
            return false;
        }
    }
    // Looked at under the lock, so that two processes never both take the same new file.
    if (existed && QFileInfo::exists(path)) {
        *existed = true;
        return false;
    }
    QString error;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the folder ") + folder;
    } else if (zqWriteFileAtomically(path, data, &error)) {
        return true;
    }
    MuraLogger::warning(QStringLiteral("🪵 #co Error writing file ") + path + QStringLiteral("\nError: ") + error);
    return false;
}

std::optional<QByteArray> SyncFileCoordinator::zqReadData(const QString& path, qint64 maxBytes) const
{
    QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    if (info.size() > maxBytes) {
        MuraLogger::warning(QStringLiteral("🪵 #co File too large to read: ") + path);
        return std::nullopt;
    }
    return syncReadWholeFile(path, maxBytes);
}

std::optional<QByteArray> syncReadWholeFile(const QString& path, qint64 maxBytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("file larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The file may have grown after its size was looked at.
    if (data.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("file larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return data;
}
