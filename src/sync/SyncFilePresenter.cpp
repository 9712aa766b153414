#include "sync/SyncFilePresenter.h"

#include "sync/SyncConflictScan.h"
#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncTriggers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

SyncFilePresenter::SyncFilePresenter(SyncDataObserverCRDT& engine) : m_engine(engine)
{
    watchTree();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& path) { folderChanged(path); });
}

QStringList SyncFilePresenter::watchTree()
{
    QStringList folders{m_engine.packagePath()};
    const QString transactions = m_engine.transactionsFolderUrl();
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
        m_engine.conflictScan().noteChanged(folder, true);
        m_engine.triggers().internalTriggerSyncDebounced(QStringLiteral("Subitem did appear"), folder);
    }
    m_engine.conflictScan().noteChanged(path);
    if (QDir::cleanPath(path) == QDir::cleanPath(m_engine.packagePath()))
        return;
    m_engine.triggers().internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), path);
}
