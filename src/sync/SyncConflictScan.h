#pragma once

#include "sync/SyncConflictCopies.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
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
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kWholePackageIntervalMs = 5 * 60 * 1000;

    // `files` must outlive the scan.
    SyncConflictScan(QString packagePath, FileSystem& files, Clock clock = {},
                     qint64 wholePackageIntervalMs = kWholePackageIntervalMs);

    // A folder of the package changed (any thread); `below`: everything below it is new as well.
    void noteChanged(const QString& folder, bool below = false);

    // The scope of the next pass; from then on only later changes count.
    SyncConflictScope takeScope();
    // takeScope, then resolves the conflict copies found there; gives the scope it looked at.
    SyncConflictScope resolve();

private:
    QStringList listing(const QString& folder) const;

    QString m_packagePath;
    FileSystem& m_files;
    QString m_transactionsFolder;
    Clock m_clock;
    qint64 m_interval;

    std::mutex m_lock;
    std::optional<qint64> m_lastWholeScan;
    QStringList m_folders;
    QStringList m_trees;
    QSet<QString> m_seenEntries; // of the package and "transactions", as the last pass listed them
};
