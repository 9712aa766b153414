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
    // Fire and forget: writeLocked() logs a failure, and no one waits for this write.
    m_pool->start([this, data, path] { (void)writeLocked(data, path, nullptr); });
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
    const auto fail = [error](const QString& reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const auto tooLarge = [&] { return fail(QStringLiteral("file larger than %1 bytes").arg(maxBytes)); };
    // Unbuffered: the bytes go straight from the file into the one array of the file's size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    const qint64 expected = file.size();
    if (expected > maxBytes)
        return tooLarge();
    QByteArray data(expected, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < expected) {
        const qint64 count = file.read(data.data() + filled, expected - filled);
        if (count < 0)
            return fail(file.errorString());
        if (count == 0)
            break; // the file was cut short after its size was looked at
        filled += count;
    }
    if (filled < expected) {
        data.truncate(filled);
        return data;
    }
    // The file may have grown after its size was looked at: what follows is read as well.
    char next = 0;
    const qint64 more = file.read(&next, 1);
    if (more < 0)
        return fail(file.errorString());
    if (more == 0)
        return data;
    if (data.size() + 1 > maxBytes)
        return tooLarge();
    data.append(next);
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (data.size() + rest.size() > maxBytes)
        return tooLarge();
    data.append(rest);
    return data;
}
