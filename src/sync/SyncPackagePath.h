#pragma once

#include "foundation/FileSystem.h"

#include <QString>

// Whether `path` lies below `root` and reaching it passes no symbolic link. A package arrives from
// other computers (some sync clients carry links along), so a link inside it must not lead a read
// or a write out of the package.
bool syncPathStaysInside(const QString& root, const QString& path, FileSystem& files = *FileSystem::local());
