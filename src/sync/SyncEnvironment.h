#pragma once

#include "foundation/Clock.h"
#include "foundation/FileSystem.h"

#include <QString>

#include <memory>

// What the sync engine works with besides the library: the file system for the package, the
// status and the outbox, the clock of its triggers and the computer it runs on. Tests give their own.
struct SyncEnvironment
{
    std::shared_ptr<FileSystem> files; // null: the computer's
    std::shared_ptr<Clock> clock;      // null: the system clock
    QString computer;                  // empty: this computer and user (syncComputerId)
};
