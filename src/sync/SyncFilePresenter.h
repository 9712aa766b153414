#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>

class SyncConflictScan;
class SyncTriggers;

// Tells the engine when something changes in the package's transaction logs: a watcher on the
// "transactions" folder, every client folder and their numbered sub-folders (new ones are added as
// they appear, and count as changed). Each change goes to the triggers with its folder; the
// triggers ignore this computer's own folder. Network and cloud folders do not always report changes, which the
// periodic read covers. Lives on the main thread.
class SyncFilePresenter : public QObject
{
public:
    // Watches `packagePath` and `transactionsFolder`; changes go to `conflictScan` and `triggers`.
    SyncFilePresenter(QString packagePath, QString transactionsFolder, SyncConflictScan& conflictScan,
                      SyncTriggers& triggers);

    QStringList watchedFolders() const { return m_watcher.directories(); }

private:
    QSet<QString> watchedSet() const;
    // Watches the package, "transactions" and every folder below it not watched yet; gives those
    // it added.
    QStringList watchTree();
    // The same for the folders below `folder`, which changed.
    QStringList watchNewFoldersIn(const QString& folder);
    // Watches the folders below `folder` that are not in `watched`, appending them to `added`.
    void watchFoldersBelow(const QString& folder, const QSet<QString>& watched, QStringList& added);
    void folderChanged(const QString& path);

    const QString m_packagePath;
    const QString m_transactionsFolder;
    SyncConflictScan& m_conflictScan;
    SyncTriggers& m_triggers;
    QFileSystemWatcher m_watcher;
};
