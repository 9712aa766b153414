#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Small run-time services the shell uses in several places: the program's private folders, short
// unique texts and the log files.
namespace FrameworkServices {

// <XDG data>/papyrant: the program's private data folder.
QString privateApplicationSupportFolder();
// A private temporary folder of this run (made on first use, mode 0700); removed at termination.
QString privateTempFolder();
// A fresh file path with that extension in the private temporary folder; nothing when the folder
// cannot be made.
std::optional<QString> privateTempFileNameWithSuffix(const QString& suffix);
void destroyPrivateTempFolder();

// A short unique text: 12 characters of the identifier alphabet.
QString uidShort();

// The log file of this run and of the previous one (<XDG state>/papyrant/...), and those of the
// share program (current, previous), which keeps its own below that folder.
QString currentLogFile();
QString previousLogFile();
QStringList shareLogFiles();
// PAPYRANT_LOG_LEVEL=info|debug|verbose shows the log on standard error from the start, before a
// log file is open (a second start that hands over its command line opens none).
void startScreenLog();
// Names the program to the logger, which renames the last run's log to the previous one and
// starts a new log file.
void startLogFile();

} // namespace FrameworkServices
