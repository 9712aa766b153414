#pragma once

// A fresh build of a computer's store from a package, as a computer that opens the library for the
// first time makes it, for the benchmarks that set other work beside it.
#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncLibraryHost.h"
#include "sync/SyncOperation.h"

#include "model/AppWorkspace.h"
#include "model/ModelStore.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace bench {

class BenchHost : public SyncLibraryHost
{
public:
    QString package;
    ManagedObjectContextPtr moc;
    QString packagePath() const override { return package; }
    ManagedObjectContextPtr mainContext() const override { return moc; }
};

// Work that hops to the main thread runs on a worker while the main loop turns. The loop sleeps
// until there is work, as an application's does: a polling loop would take a core from the work.
inline void runWhileLooping(const std::function<void()>& fn)
{
    QEventLoop loop;
    std::thread worker([&] {
        fn();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

// One fresh build of a computer's store from `package` into `dataFolder`.
class Rebuild
{
public:
    Rebuild(const QString& package, const QString& dataFolder)
    {
        m_host.package = package;
        m_engine = SyncDataObserverCRDT::create(m_host, true, dataFolder);
        m_host.moc = setupStore(m_engine->localDatabaseUrl(), std::make_shared<AppWorkspace>());
        m_engine->addObservers();
    }
    ~Rebuild()
    {
        runWhileLooping([&] { m_engine->queue().waitUntilAllOperationsAreFinished(); });
        m_engine->stop();
    }
    Rebuild(const Rebuild&) = delete;
    Rebuild& operator=(const Rebuild&) = delete;

    // True when the read pass's save succeeded.
    bool run()
    {
        bool saved = false;
        runWhileLooping([&] {
            SyncOperation operation(m_engine->readOperationParts());
            operation.main();
            saved = operation.saved();
        });
        return saved;
    }
    qint64 documentCount() const { return m_host.moc->zqCount(QStringLiteral("DocumentSchema")); }
    QString databasePath() const { return m_engine->localDatabaseUrl(); }

private:
    BenchHost m_host;
    std::shared_ptr<SyncDataObserverCRDT> m_engine; // goes before the host's context
};

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One rebuild into a new data folder: from the start of the read pass until its records, contexts
// and store are released, as the user waits for it; the check that every record arrived is not
// timed, as the direct insert's count is not. Gives the seconds, or a negative number when not
// every record arrived.
inline double timedRebuild(const QString& package, int count)
{
    QTemporaryDir data;
    auto rebuild = std::make_unique<Rebuild>(package, data.path());
    auto start = Clock::now();
    const bool saved = rebuild->run();
    double seconds = secondsSince(start);
    const bool complete = saved && rebuild->documentCount() == count;
    start = Clock::now();
    rebuild.reset();
    seconds += secondsSince(start);
    return complete ? seconds : -1;
}

} // namespace bench
