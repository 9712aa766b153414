#pragma once

#include "foundation/DomainError.h"
#include "foundation/FileLock.h"
#include "foundation/Result.h"

#include <QString>

#include <optional>

// Keeps a second process of this computer from opening a library that this one has open. Both
// would work on one per-device folder: one database, in which each numbers its new records from
// what the file held when it opened it, and one client folder of the package, written by both as
// the same client. The one instance on the session bus keeps most starts away; a start on another
// bus, or a command run outside the session of the running program, meets this lock instead.
//
// An advisory lock on a file beside the per-device folder (a rebuild deletes the folder, never the
// lock), held while the library is open and let go with the process. The file holds the holder's
// process id, so that the process refused can say which one has the library.
class LibraryInUseLock
{
public:
    // The lock of the per-device folder `localStorageFolder`.
    explicit LibraryInUseLock(const QString& localStorageFolder);
    LibraryInUseLock(const LibraryInUseLock&) = delete;
    LibraryInUseLock& operator=(const LibraryInUseLock&) = delete;

    // Takes the lock, or fails with the error the opening reports when another process (or another
    // opening of this one) holds it. A lock that cannot be had for another reason (a file system
    // without locks, a data folder that cannot be written) is logged and let through: the opening
    // then fails, or works, as it did before there was a lock.
    [[nodiscard]] Result<void, DomainError> acquire();

    QString path() const { return m_lock.path(); }
    // The process id the file names; nothing when it names none.
    static std::optional<qint64> holderOf(const QString& lockFilePath);

private:
    FileLock m_lock;
};
