#pragma once

#include "foundation/FileError.h"
#include "foundation/FileLock.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// Replaces the file at `path` with `data` so that readers, other processes and a crash see either the
// old or the new content, never a part: the bytes go to a temporary file in the same folder, which is
// flushed to disk and renamed over the target; then the folder itself is flushed. An existing
// target's permissions are kept. The folder must exist. On failure the target is untouched, the
// temporary file removed, and the error says why.
FileResult<void> atomicWriteFile(const QString& path, QByteArrayView data);

// The same, with `beforeReplace` called once the temporary file is complete and flushed, right
// before it replaces the target (false: it is dropped and the target left alone, a failure "Not
// replaced"), and `afterReplace` right after the replacing, whether it worked or not: a
// caller that coordinates writers holds its lock only for the replacing, not for the writing.
//
// `temporaryFolder` (when given, and when it lies on the target's file system) holds the temporary
// file instead of the target's folder: a file in a synced folder would be carried to every other
// computer the moment it appears, and stay there when a crash interrupts the write. The temporary
// file's name holds the process id (see atomicWriteTemporaryIsStale).
FileResult<void> atomicWriteFile(const QString& path, QByteArrayView data, const std::function<bool()>& beforeReplace,
                                 const std::function<void()>& afterReplace, const QString& temporaryFolder = {});

struct AtomicFileWrite
{
    QString path;
    QByteArrayView data; // must stay valid for the call
};

// Several files written as atomicWriteFile writes each, with their flushes grouped: every temporary
// file is written, then all are flushed, `beforeReplace` is asked once, all replace their targets,
// `afterReplace` is called once, and each folder is flushed once. A file whose outcome is ok is
// complete on disk under its name; one that failed left its target untouched. Outcomes in the
// order of `files`.
QList<FileResult<void>> atomicWriteFiles(const QList<AtomicFileWrite>& files,
                                         const std::function<bool()>& beforeReplace,
                                         const std::function<void()>& afterReplace,
                                         const QString& temporaryFolder = {});

// A file name of the temporary files of atomicWriteFile (".<name>.<random>.tmp", and from this
// build on ".<name>.<process id>-<random>.tmp").
bool isAtomicWriteTemporary(const QString& fileName);
// Such a file that no running process is writing: its process is gone, or it names none (an
// older build's). Only for files of this computer.
bool atomicWriteTemporaryIsStale(const QString& fileName);
