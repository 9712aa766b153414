/*
 * Tries the lock without waiting and turns the outcome into success or the in-use error. acquire
 * and holderOf share the file: the holder writes its process id there as decimal text, and a
 * refused process reads it back for its message.
 */
#include "library/LibraryInUseLock.h"

#include "library/DocumentReadError.h"

#include "foundation/MuraLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The holder's process id is a short line; anything longer is not one.
constexpr qint64 kMaxHolderBytes = 32;

} // namespace

LibraryInUseLock::LibraryInUseLock(const QString& localStorageFolder)
    : m_lock(localStorageFolder + QStringLiteral(".open"))
{
}

Result<void, DomainError> LibraryInUseLock::acquire()
{
    (void)QDir().mkpath(QFileInfo(m_lock.path()).absolutePath());
    if (!m_lock.tryLock()) {
        if (!m_lock.isHeldElsewhere()) {
            MuraLogger::warning(QStringLiteral("#lib Cannot lock ") + m_lock.path() + QStringLiteral(": ")
                                + m_lock.errorString() + QStringLiteral("; opening without the lock"));
            return {};
        }
        // The id can be missing, for instance when the holder has taken the lock but not yet
        // written the file; the error is then made without one.
        const std::optional<qint64> holder = holderOf(m_lock.path());
        MuraLogger::warning(QStringLiteral("#lib The library is open in another process")
                            + (holder ? QStringLiteral(" (%1)").arg(*holder) : QString()) + QStringLiteral(": ")
                            + m_lock.path());
        return Failure{libraryInUseError(holder)};
    }
    // Written after the lock is taken: only the holder writes the file.
    QFile file(m_lock.path());
    // Truncating removes the id of an earlier holder. A failed write costs only that hint: the
    // lock is held and acquire still succeeds.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n') < 0)
        MuraLogger::warning(QStringLiteral("#lib Cannot write ") + m_lock.path() + QStringLiteral(": ")
                            + file.errorString());
    return {};
}

std::optional<qint64> LibraryInUseLock::holderOf(const QString& lockFilePath)
{
    QFile file(lockFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // The text 4711 with its line end reads as 4711; empty text, letters, zero and negative
    // numbers give nothing.
    const qint64 pid = file.read(kMaxHolderBytes).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}
