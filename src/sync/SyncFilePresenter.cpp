#include "sync/SyncFilePresenter.h"

#include "sync/SyncConflictScan.h"
#include "sync/SyncTriggers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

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

QStringList SyncFilePresenter::watchTree()
{
    QStringList folders{m_packagePath};
    const QString& transactions = m_transactionsFolder;
    if (QFileInfo(transactions).isDir()) {
        folders.append(transactions);
        QDirIterator it(transactions, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!QFileInfo(path).isSymLink())
                folders.append(path);
        }
    }
    const QStringList watched = m_watcher.directories();
    QStringList added;
    for (const QString& folder : std::as_const(folders))
        if (!watched.contains(folder))
            added.append(folder);
    if (!added.isEmpty())
        m_watcher.addPaths(added);
    return added;
}

void SyncFilePresenter::folderChanged(const QString& path)
{
    // A folder that appeared since the last look (a new computer's client folder, a new numbered
    // folder) may hold files written before it was watched, which no event will report: it counts
    // as changed itself. The triggers skip this computer's own folder.
    for (const QString& folder : watchTree()) {
        m_conflictScan.noteChanged(folder, true);
        m_triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did appear"), folder);
    }
    m_conflictScan.noteChanged(path);
    if (QDir::cleanPath(path) == QDir::cleanPath(m_packagePath))
        return;
    m_triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), path);
}
