#pragma once

#include <QString>

// An advisory lock on a lock file (flock), so that two processes of one computer do not work on the
// same files at once. The lock file is created when missing and left in place. Each FileLock has its
// own open file, so two FileLock objects of one process exclude each other too. Released on
// destruction or process exit.
class FileLock
{
public:
    explicit FileLock(QString lockFilePath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock when it is free; false at once when another holder has it or on error.
    [[nodiscard]] bool tryLock();
    // Waits until the lock is free; false only on error.
    [[nodiscard]] bool lock();
    void unlock();

    bool isLocked() const { return m_locked; }
    // Whether the last tryLock failed because another holder has the lock (not for an error).
    bool isHeldElsewhere() const { return m_heldElsewhere; }
    QString path() const { return m_path; }
    // The system's reason for the last failure ("" after success).
    QString errorString() const { return m_error; }

private:
    [[nodiscard]] bool acquire(bool wait);

    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_locked = false;
    bool m_heldElsewhere = false;
};
