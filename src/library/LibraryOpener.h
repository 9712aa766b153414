#pragma once

#include "library/DocumentReadError.h"
#include "library/QYTabrinoLibrary.h"

#include <QString>

#include <optional>

// Turns a freshly made library object into an open library: checks the package's identity, makes
// the sync engine, opens the per-device store (rebuilding it once when its file cannot be opened),
// attaches engine and store, registers the library's observers, makes the modules and starts the
// first sync. A failure takes back what was set up and leaves no current library.
class LibraryOpener
{
public:
    // With `forceRebuild` the per-device folder is deleted first, so the store is rebuilt from
    // the package (the full resync).
    [[nodiscard]] static std::optional<ZqError> read(QYTabrinoLibrary& library, const QString& packagePath,
                                       const QString& typeName, bool forceRebuild = false);

    // After a full resync: opens the package again 0.2 s from now, with a rebuilt per-device store.
    static void scheduleReopen(const QString& packagePath, const QYTabrinoLibrary::Options& options);

private:
    static void abandon(QYTabrinoLibrary& library);
};
