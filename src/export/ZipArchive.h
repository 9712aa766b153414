#pragma once

#include <QString>

// A ZIP archive of a folder's content (its files and folders at the archive's top level), written
// through libzip to a temporary name beside the target and renamed into place when complete.
namespace ZipArchive {
// False when the archive could not be written; nothing is left at `zipPath` then.
bool zipFolderContent(const QString& folder, const QString& zipPath);
} // namespace ZipArchive
