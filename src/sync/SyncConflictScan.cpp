/*
 * Each pass turns the reported changes and two fresh listings into a scope, resolves the copies
 * found there, and carries over what is unfinished. Folders where a copy could not be dealt with
 * are noted again for the next pass, while differing copies left beside their originals gather
 * until they are fetched. One mutex guards this shared state but is not held during file access,
 * so changes can be reported while a pass runs.
 */
#include "sync/SyncConflictScan.h"

#include <QDir>

#include <utility>

namespace {

void appendOnce(QStringList& list, const QString& entry)
{
    if (!list.contains(entry))
        list.append(entry);
}

} // namespace

// The transactions path is built from m_packagePath, which must therefore stay declared before it.
SyncConflictScan::SyncConflictScan(QString packagePath, FileSystem& files, std::shared_ptr<Clock> clock,
                                   std::chrono::milliseconds wholePackageInterval)
    : m_packagePath(QDir::cleanPath(packagePath)),
      m_files(files),
      m_transactionsFolder(m_packagePath + QStringLiteral("/transactions")),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_interval(wholePackageInterval)
{
}

void SyncConflictScan::noteChanged(const QString& folder, bool below)
{
    // Cleaned so that "a//b/" and "a/b" count as one entry.
    const QString clean = QDir::cleanPath(folder);
    std::lock_guard guard(m_lock);
    appendOnce(below ? m_trees : m_folders, clean);
}

QList<QPair<QString, bool>> SyncConflictScan::listing(const QString& folder) const
{
    QList<QPair<QString, bool>> entries;
    for (const FileEntry& entry : m_files.list(folder, ListDepth::children))
        entries.append({folder + QLatin1Char('/') + entry.name, entry.stat.isFolder()});
    return entries;
}

SyncConflictScope SyncConflictScan::takeScope()
{
    // Two short listings: what they show that the last pass did not see is new.
    QList<QPair<QString, bool>> entries = listing(m_packagePath);
    entries += listing(m_transactionsFolder);
    const std::chrono::milliseconds now = m_clock->now();

    std::lock_guard guard(m_lock);
    SyncConflictScope scope;
    QSet<QString> seen;
    for (const auto& entry : std::as_const(entries))
        seen.insert(entry.first);
    // With a five-minute interval, a whole scan at 0:00 makes a pass at 4:59 partial and one at
    // 5:00 whole again.
    if (!m_lastWholeScan || now - *m_lastWholeScan >= m_interval) {
        scope.wholePackage = true;
        m_lastWholeScan = now;
    } else {
        scope.folders = {m_packagePath, m_transactionsFolder};
        for (const auto& [path, isFolder] : std::as_const(entries))
            if (isFolder && !m_seenEntries.contains(path))
                appendOnce(scope.trees, path);
        for (const QString& tree : std::as_const(m_trees))
            appendOnce(scope.trees, tree);
        for (const QString& folder : std::as_const(m_folders))
            appendOnce(scope.folders, folder);
    }
    // Replaced, not merged: a folder that one pass found missing counts as new when it returns.
    // The noted folders are dropped after a whole scan as well, since that covers them.
    m_seenEntries = seen;
    m_folders.clear();
    m_trees.clear();
    return scope;
}

SyncConflictScope SyncConflictScan::resolve(QStringList* differingTransactions)
{
    SyncConflictScope scope = takeScope();
    QStringList kept;
    SyncConflictCopyList keptBeside;
    resolveConflictsIn(m_packagePath, scope, &kept, m_files, differingTransactions, &keptBeside);
    {
        // The guard must end before the loop below, because noteChanged locks the same
        // non-recursive mutex.
        std::lock_guard guard(m_lock);
        m_keptBeside += keptBeside;
    }
    // A copy that could not be put in place is tried again by the next pass.
    for (const QString& folder : std::as_const(kept))
        noteChanged(folder);
    return scope;
}

SyncConflictCopyList SyncConflictScan::takeKeptBeside()
{
    std::lock_guard guard(m_lock);
    return std::exchange(m_keptBeside, {});
}
