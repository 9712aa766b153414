#pragma once

#include "sync/SyncLibraryHost.h"

#include "model/AppWorkspace.h"

#include <QString>

#include <atomic>
#include <memory>

class SyncDataObserverCRDT;

// One computer's open library, as the library document opens it: the sync engine first, then the
// per-device store it names (rebuilt once from the package when it cannot be opened), then the
// engine attached to the main context. Everything runs on the main thread; waits turn the main
// loop so that the engine's hops to it complete.
class DriverLibrary : public SyncLibraryHost
{
public:
    DriverLibrary(QString packagePath, QString dataFolder);
    ~DriverLibrary() override;

    // A new package: its identity file and its first transaction (the shared settings record),
    // from a client of no computer.
    static bool createPackage(const QString& packagePath, QString* error);

    // A package whose identity has not arrived yet is waited for, up to `waitMs`.
    bool open(QString* error, int waitMs = 0);
    void close();

    QString packagePath() const override { return m_packagePath; }
    ManagedObjectContextPtr mainContext() const override { return m_moc; }
    // As the library does at the end of its first read: a converted old library's settings, once.
    void migrateSettings() override;

    ManagedObjectContext& moc() const { return *m_moc; }
    SyncDataObserverCRDT& engine() const { return *m_engine; }

    // One read operation on the engine's read queue; false when it did not end in time.
    bool readPass(int timeoutMs);
    // Reads until every transaction file of the other clients in the package has been read and no
    // change is pending; false when that is not reached within `maxPasses` passes.
    bool readAll(int maxPasses, int timeoutMs);
    // Waits until every transaction of this computer that its saves made is in the package.
    bool waitForWrites(int timeoutMs);

    // The number of read operations that ended (the engine's end-of-read notification).
    int readsEnded() const { return m_readsEnded.load(); }

private:
    bool everythingRead() const;

    QString m_packagePath;
    QString m_dataFolder;
    AppWorkspacePtr m_workspace;
    std::shared_ptr<SyncDataObserverCRDT> m_engine;
    ManagedObjectContextPtr m_moc;
    int m_readObserver = 0;
    std::atomic<int> m_readsEnded{0};
};
