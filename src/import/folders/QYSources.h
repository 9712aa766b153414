#pragma once

#include "library/QYTabrinoUtil.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class Clock;
class DirectoryObserver;
class QYImport;
class SourceSchema;

// The observed folders of one open library on this computer: every file written into one of them
// is imported, and each folder is offered to the import again whenever observation starts. The
// folders are the source records of this computer's device id that the user has confirmed on this
// computer: a record that arrives from another computer (or names this one falsely) is not
// observed until it is confirmed here. Main thread.
class QYSources : public std::enable_shared_from_this<QYSources>, public QYTabrinoUtil
{
public:
    static std::shared_ptr<QYSources> create(std::shared_ptr<Clock> clock = {});
    ~QYSources() override;

    // The library whose folders are observed (setLibrary); detaching it stops the observation.
    // The import module of the same library, which imports the folders' files.
    void setImport(std::weak_ptr<QYImport> import) { m_import = std::move(import); }
    // The folder paths this computer observes for the library.
    QStringList getSourceFilePaths() const;
    int observedFoldersCount() const { return static_cast<int>(getSourceFilePaths().size()); }

    // Starts observation: confirms new records, imports every folder once, then watches them.
    bool startAll();
    bool stopAll();
    void updateFileObservers();
    // A folder of this computer to observe: a new record, confirmed here, then the folder's
    // first import.
    void newSource(const QString& folderPath);
    void addTrackedFolder(const QString& folderPath) { newSource(folderPath); }
    // Hands the folder of a source to the import; false when the folder is missing.
    bool importSourceFolder(SourceSchema& source);

    // The files of a report, each with the source whose folder holds it most closely.
    void handleReport(const QStringList& paths);
    // Hidden paths: a name beginning with "." among the last ten of the path.
    static bool isHiddenPath(const QString& path);
    // The uids of the confirmed sources of this computer for a library, kept on this computer
    // under the normalized path of the library's package.
    static QStringList confirmedSources(const QString& libraryKey);
    static void setConfirmed(const QString& libraryKey, const QString& sourceUID, bool confirmed);

    DirectoryObserver* folderObserver() const { return m_observer.get(); }
    // How long a report waits before it is imported.
    std::chrono::milliseconds reportDelay{1000};

private:
    explicit QYSources(std::shared_ptr<Clock> clock);

    QList<SourceSchema*> sourcesOfThisComputer() const;
    void startUp();
    void removeObservers() override;
    void askAboutMissingFolder(const QString& sourceUID);

    std::shared_ptr<Clock> m_clock;
    std::weak_ptr<QYImport> m_import;
    std::unique_ptr<DirectoryObserver> m_observer;
};
