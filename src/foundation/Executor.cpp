#include "foundation/Executor.h"

#include "foundation/MuraLogger.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// The pool whose job the calling thread is running, if any.
thread_local Executor* t_pool = nullptr;

// The operation queues of the store block on one another and on the main thread, and the waits
// give their threads back; the bound is only there so that a fault cannot start threads for ever.
constexpr int kStoreThreads = 256;
// Every open connection of a local HTTP server holds a thread while its client is idle, and each
// server bounds its connections.
constexpr int kNetworkThreads = 256;

int effectiveWidth(int count)
{
    return count > 0 ? count : std::max(1, QThread::idealThreadCount());
}

void logFailure(const QString& pool)
{
    try {
        throw;
    } catch (const std::exception& e) {
        MuraLogger::error(
            QStringLiteral("Exception in a job of pool \"%1\": %2").arg(pool, QString::fromUtf8(e.what())));
    } catch (...) {
        MuraLogger::error(QStringLiteral("Exception in a job of pool \"%1\"").arg(pool));
    }
}

} // namespace

// The shared pools are never destroyed: work may still be running on them when the process ends,
// and a pool's end would wait for it (a connection waiting for its client, say).

struct Executor::Private
{
    QString name;
    QThreadPool pool;
};

Executor::Executor(const QString& name, int maxThreads) : d(std::make_unique<Private>())
{
    d->name = name;
    d->pool.setObjectName(name);
    d->pool.setMaxThreadCount(effectiveWidth(maxThreads));
}

Executor::~Executor()
{
    d->pool.waitForDone();
}

Executor& Executor::store()
{
    static Executor* const pool = new Executor(QStringLiteral("store"), kStoreThreads);
    return *pool;
}

Executor& Executor::rendering()
{
    static Executor* const pool = new Executor(QStringLiteral("rendering"));
    return *pool;
}

Executor& Executor::recognition()
{
    static Executor* const pool = new Executor(QStringLiteral("recognition"));
    return *pool;
}

Executor& Executor::network()
{
    static Executor* const pool = new Executor(QStringLiteral("network"), kNetworkThreads);
    return *pool;
}

void Executor::start(std::function<void()> job)
{
    d->pool.start([this, job = std::move(job)] {
        Executor* const outer = t_pool;
        t_pool = this;
        try {
            job();
        } catch (...) {
            logFailure(d->name);
        }
        t_pool = outer;
    });
}

void Executor::runTogether(std::vector<std::function<void()>> parts)
{
    if (parts.empty())
        return;
    std::mutex mutex;
    std::condition_variable finished;
    size_t running = parts.size() - 1;
    std::exception_ptr failure;
    const auto fail = [&] {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = std::current_exception();
    };
    for (size_t i = 1; i < parts.size(); ++i)
        start([&, part = std::move(parts[i])] {
            try {
                part();
            } catch (...) {
                fail();
            }
            // Notified under the lock: the caller's stack, which holds both, may go once it sees 0.
            std::lock_guard lock(mutex);
            if (--running == 0)
                finished.notify_all();
        });
    try {
        parts.front()();
    } catch (...) {
        fail();
    }
    {
        BlockingWait wait;
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return running == 0; });
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Executor::waitForDone()
{
    if (t_pool == this) {
        XLogAssert(false, QStringLiteral("waitForDone called from a job of pool \"%1\"").arg(d->name));
        return;
    }
    BlockingWait wait;
    d->pool.waitForDone();
}

QString Executor::name() const
{
    return d->name;
}

int Executor::maxThreadCount() const
{
    return d->pool.maxThreadCount();
}

Executor::BlockingWait::BlockingWait() : m_pool(t_pool)
{
    // Giving back a thread that was never reserved lets the pool start one more in its place.
    if (m_pool)
        m_pool->d->pool.releaseThread();
}

Executor::BlockingWait::~BlockingWait()
{
    if (m_pool)
        m_pool->d->pool.reserveThread();
}
