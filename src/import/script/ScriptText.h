#pragma once

#include "foundation/FileError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the packaged scripts: each is a gzip (or zlib) compressed UTF-8 file "<name>.bin" in the
// scripts folder. The inflated text is kept per file for the whole process, so a script is read and
// inflated once however many hosts evaluate it; a file that failed to load is tried again next time.
namespace scripttext {

// The script text of `<folder>/<name>.bin`, from the cache or from the file; nothing when the file
// is missing, unreadable, not compressed or not UTF-8 (each logged). One process-wide lock is held
// across the whole lookup, reading and inflating included.
std::optional<QString> getScript(const QString& folder, const QString& name);

// Inflates gzip or zlib data (the header is detected); a failure with the reason when the data is
// damaged. The inflated size is capped, so a damaged or hostile file cannot exhaust memory.
FileResult<QByteArray> inflate(const QByteArray& data);

// How many times a script file has been read since the process started (for tests of the cache).
int fileReadCount();

} // namespace scripttext
