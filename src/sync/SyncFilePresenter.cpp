#include "sync/SyncFilePresenter.h"

#include "sync/SyncConflictScan.h"
#include "sync/SyncTriggers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

SyncFilePresenter::SyncFilePresenter(QString packagePath, QString transactionsFolder, SyncConflictScan& conflictScan,
                                     SyncTriggers& triggers)
    : m_packagePath(std::move(packagePath)),
      m_transactionsFolder(std::move(transactionsFolder)),
      m_conflictScan(conflictScan),
      m_triggers(triggers)
{
    watchTree();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& path) { folderChanged(path); });
}

QSet<QString> SyncFilePresenter::watchedSet() const
{
    const QStringList folders = m_watcher.directories();
    return {folders.cbegin(), folders.cend()};
}

QStringList SyncFilePresenter::watchTree()
{
    QStringList added;
    const QSet<QString> watched = watchedSet();
    if (!watched.contains(m_packagePath) && m_watcher.addPath(m_packagePath))
        added.append(m_packagePath);
    if (QFileInfo(m_transactionsFolder).isDir()) {
        if (!watched.contains(m_transactionsFolder) && m_watcher.addPath(m_transactionsFolder))
            added.append(m_transactionsFolder);
        watchFoldersBelow(m_transactionsFolder, watched, added);
    }
    return added;
}

QStringList SyncFilePresenter::watchNewFoldersIn(const QString& folder)
{
    if (QDir::cleanPath(folder) == QDir::cleanPath(m_packagePath))
        return watchTree(); // "transactions" itself may be new
    QStringList added;
    watchFoldersBelow(folder, watchedSet(), added);
    return added;
}

void SyncFilePresenter::watchFoldersBelow(const QString& folder, const QSet<QString>& watched, QStringList& added)
{
    // Only the folders directly inside: one further down that is watched already reports its own
    // new folders, and below a new one everything is new. A new folder is watched before it is
    // listed, so that a folder made in it meanwhile is reported by an event or found here.
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QString path = it.next();
        if (watched.contains(path) || !m_watcher.addPath(path))
            continue;
        added.append(path);
        watchFoldersBelow(path, watched, added);
    }
}

void SyncFilePresenter::folderChanged(const QString& path)
{
    // A folder that appeared since the last look (a new computer's client folder, a new numbered
    // folder) may hold files written before it was watched, which no event will report: it counts
    // as changed itself. The triggers skip this computer's own folder. Only the changed folder is
    // listed: the whole tree holds every transaction file of every computer.
    for (const QString& folder : watchNewFoldersIn(path)) {
        m_conflictScan.noteChanged(folder, true);
        m_triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did appear"), folder);
    }
    m_conflictScan.noteChanged(path);
    if (QDir::cleanPath(path) == QDir::cleanPath(m_packagePath))
        return;
    m_triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), path);
}
