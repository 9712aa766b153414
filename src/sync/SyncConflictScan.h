#pragma once

#include "sync/SyncConflictCopies.h"

#include "foundation/Clock.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// Decides where the conflict-copy pass at the start of each read looks. Walking the whole package
// costs one look at every file (tens of thousands), so it is walked on the first pass and then at
// most once per long interval; the other passes look only where something changed: the folders the
// watcher reported, the folders that the listing of the package and of "transactions" shows as
// new, and the files directly inside those two (identity file, client folders). Network file
// systems report no changes; the long interval covers them.
class SyncConflictScan
{
public:
    static constexpr std::chrono::milliseconds kWholePackageInterval = std::chrono::minutes(5);

    // `files` must outlive the scan; without a clock the system's is used.
    SyncConflictScan(QString packagePath, FileSystem& files, std::shared_ptr<Clock> clock = {},
                     std::chrono::milliseconds wholePackageInterval = kWholePackageInterval);

    // A folder of the package changed (any thread); `below`: everything below it is new as well.
    void noteChanged(const QString& folder, bool below = false);

    // The scope of the next pass; from then on only later changes count.
    SyncConflictScope takeScope();
    // takeScope, then resolves the conflict copies found there; gives the scope it looked at. The
    // transaction files that a differing copy lay beside go to `differingTransactions`.
    SyncConflictScope resolve(QStringList* differingTransactions = nullptr);
    // The differing conflict copies that the passes since the last call kept beside their
    // originals (found again by every pass that looks at their folder).
    SyncConflictCopyList takeKeptBeside();

private:
    // The entries directly in `folder`, each with whether it is a folder.
    QList<QPair<QString, bool>> listing(const QString& folder) const;

    QString m_packagePath;
    FileSystem& m_files;
    QString m_transactionsFolder;
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_interval;

    std::mutex m_lock;
    std::optional<std::chrono::milliseconds> m_lastWholeScan;
    QStringList m_folders;
    QStringList m_trees;
    QSet<QString> m_seenEntries; // of the package and "transactions", as the last pass listed them
    SyncConflictCopyList m_keptBeside;
};
