#pragma once

#include "foundation/FileLock.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// Replaces the file at `path` with `data` so that readers, other processes and a crash see either the
// old or the new content, never a part: the bytes go to a temporary file in the same folder, which is
// flushed to disk and renamed over the target; then the folder itself is flushed. An existing
// target's permissions are kept. The folder must exist. On failure the target is untouched, the
// temporary file removed, and `error` (when given) says why.
[[nodiscard]] bool atomicWriteFile(const QString& path, QByteArrayView data, QString* error = nullptr);

// The same, with `beforeReplace` called once the temporary file is complete and flushed, right
// before it replaces the target (false: it is dropped and the target left alone, a failure
// without `error`), and `afterReplace` right after the replacing, whether it worked or not: a
// caller that coordinates writers holds its lock only for the replacing, not for the writing.
[[nodiscard]] bool atomicWriteFile(const QString& path, QByteArrayView data, QString* error,
                                   const std::function<bool()>& beforeReplace,
                                   const std::function<void()>& afterReplace);
