#pragma once

#include "foundation/FileLock.h"

#include <QByteArrayView>
#include <QString>

// Replaces the file at `path` with `data` so that readers, other processes and a crash see either the
// old or the new content, never a part: the bytes go to a temporary file in the same folder, which is
// flushed to disk and renamed over the target; then the folder itself is flushed. An existing
// target's permissions are kept. The folder must exist. On failure the target is untouched, the
// temporary file removed, and `error` (when given) says why.
[[nodiscard]] bool atomicWriteFile(const QString& path, QByteArrayView data, QString* error = nullptr);
