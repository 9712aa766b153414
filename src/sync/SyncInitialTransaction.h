#pragma once

#include "foundation/FileSystem.h"

#include <QString>
#include <QVariantList>

// Writes the first transaction of a new library, file 0 of the creating client: every record
// completed with "_v" 0, a new "_id", "_deleted" false and "created" now where it lacks them.
// Elements that are not records are left out. False (logged) when the file could not be written,
// so that the caller does not go on with a library that lacks its first records.
[[nodiscard]] bool transactionWriteInitalChanges(const QString& packagePath, const QString& workspaceId,
                                                 const QString& localClientId, const QVariantList& changes,
                                                 FileSystem& files = *FileSystem::local());
