#include "sync/SyncConflictScan.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace {

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void appendOnce(QStringList& list, const QString& entry)
{
    if (!list.contains(entry))
        list.append(entry);
}

} // namespace

SyncConflictScan::SyncConflictScan(QString packagePath, FileSystem& files, Clock clock, qint64 wholePackageIntervalMs)
    : m_packagePath(QDir::cleanPath(packagePath)),
      m_files(files),
      m_transactionsFolder(m_packagePath + QStringLiteral("/transactions")),
      m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds)),
      m_interval(wholePackageIntervalMs)
{
}

void SyncConflictScan::noteChanged(const QString& folder, bool below)
{
    const QString clean = QDir::cleanPath(folder);
    std::lock_guard guard(m_lock);
    appendOnce(below ? m_trees : m_folders, clean);
}

QStringList SyncConflictScan::listing(const QString& folder) const
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

SyncConflictScope SyncConflictScan::takeScope()
{
    // Two short listings: what they show that the last pass did not see is new.
    QStringList entries = listing(m_packagePath);
    entries += listing(m_transactionsFolder);
    const qint64 now = m_clock();

    std::lock_guard guard(m_lock);
    SyncConflictScope scope;
    const QSet<QString> seen(entries.cbegin(), entries.cend());
    if (!m_lastWholeScan || now - *m_lastWholeScan >= m_interval) {
        scope.wholePackage = true;
        m_lastWholeScan = now;
    } else {
        scope.folders = {m_packagePath, m_transactionsFolder};
        for (const QString& entry : std::as_const(entries))
            if (!m_seenEntries.contains(entry) && QFileInfo(entry).isDir())
                appendOnce(scope.trees, entry);
        for (const QString& tree : std::as_const(m_trees))
            appendOnce(scope.trees, tree);
        for (const QString& folder : std::as_const(m_folders))
            appendOnce(scope.folders, folder);
    }
    m_seenEntries = seen;
    m_folders.clear();
    m_trees.clear();
    return scope;
}

SyncConflictScope SyncConflictScan::resolve()
{
    SyncConflictScope scope = takeScope();
    QStringList kept;
    resolveConflictsIn(m_packagePath, scope, &kept, m_files);
    // A copy that could not be put in place is tried again by the next pass.
    for (const QString& folder : std::as_const(kept))
        noteChanged(folder);
    return scope;
}
