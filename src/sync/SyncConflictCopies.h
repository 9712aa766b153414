#pragma once

#include "foundation/FileSystem.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// When two computers change a package at once, the sync clients of Linux desktops keep the other
// state of a file as a conflict copy beside it ("7 (conflicted copy 2024-01-01 120000).dat",
// "7.sync-conflict-20240101-120000-ABCDEFG.dat", ...). Transaction and asset files are written once
// and never changed, so a copy whose original is missing carries a file that must not be lost.

// The name of the file that `fileName` is a conflict copy of, or nothing when it is not one.
std::optional<QString> conflictCopyOriginalName(const QString& fileName);

// Puts the content of every conflict copy below the package in place of its original when the
// original is missing (never replacing a file that exists), then removes the copy. A copy beside
// its original is removed only when it holds the same bytes; a differing copy of a transaction file
// is taken in as a transaction of its own, any other differing copy is kept (and logged). A copy
// that cannot be read or put in place is kept for a later pass. True when conflict copies were found.
bool resolveConflictsAt(const QString& packagePath, FileSystem& files = *FileSystem::local());

// Where one pass looks for conflict copies: the whole package, or the files directly inside
// `folders` and everything below `trees` (paths inside the package; others are left out).
struct SyncConflictScope
{
    bool wholePackage = false;
    QStringList folders;
    QStringList trees;

    bool operator==(const SyncConflictScope&) const = default;
};

// Conflict copies with the file each is a copy of: (copy, original).
using SyncConflictCopyList = QList<QPair<QString, QString>>;

// resolveConflictsAt restricted to `scope`; the folders of copies it had to keep go to `keptIn`, and
// the transaction files that a differing copy was found beside go to `differingTransactions`: the
// cloud client may just have put the other version in place of one a reader read before. The
// differing copies kept beside their originals (asset files and the like) go to `keptBeside`.
bool resolveConflictsIn(const QString& packagePath, const SyncConflictScope& scope, QStringList* keptIn = nullptr,
                        FileSystem& files = *FileSystem::local(), QStringList* differingTransactions = nullptr,
                        SyncConflictCopyList* keptBeside = nullptr);
