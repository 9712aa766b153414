/*
 * Both ways to take the lock go through acquire(), which opens the lock file at the first attempt
 * and keeps the descriptor when flock fails, so another attempt goes straight to flock. unlock()
 * closes it, after which the next attempt opens the path anew.
 */
#include "foundation/FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(QString lockFilePath) : m_path(std::move(lockFilePath))
{
}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::tryLock()
{
    return acquire(false);
}

bool FileLock::lock()
{
    return acquire(true);
}

bool FileLock::acquire(bool wait)
{
    if (m_locked)
        return true;
    m_error.clear();
    m_heldElsewhere = false;
    if (m_fd < 0) {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    int rc;
    do {
        // A signal can break off the wait, so EINTR repeats the call instead of failing it.
        rc = ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_locked = true;
    return true;
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    if (m_locked)
        ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_locked = false;
}
