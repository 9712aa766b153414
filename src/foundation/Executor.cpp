#include "foundation/Executor.h"

#include "foundation/MuraLogger.h"

#include <QByteArray>
#include <QThread>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The pool whose job the calling thread is running, if any.
thread_local Executor* t_pool = nullptr;

// The operation queues of the store block on one another and on the main thread, and the waits
// give their threads back; the bound is only there so that a fault cannot start threads for ever.
constexpr int kStoreThreads = 256;
// Every open connection of a local HTTP server holds a thread while its client is idle, and each
// server bounds its connections.
constexpr int kNetworkThreads = 256;
// A thread without work for this long ends.
constexpr std::chrono::seconds kIdleExpiry{30};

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

// The pool's state, shared with its threads so that a thread ending after its pool touches
// nothing freed. One short lock guards it; nothing slow (making a thread, running a job, waking
// one) happens under it, since the store pool is asked for work from every queue and from the
// main thread at once.
struct Executor::Private
{
    struct Worker
    {
        std::condition_variable wake;
        std::function<void()> job; // handed over by start() while the worker waits
        bool stop = false;
    };

    QString name;
    QByteArray threadName;
    int maxThreads = 1;

    std::mutex mutex;
    std::condition_variable done; // no job queued or running
    std::deque<std::function<void()>> queued;
    std::vector<Worker*> idle; // waiting for a job, the most recently idle last
    int busy = 0;              // running a job and not marked waiting
    int running = 0;           // running a job, waiting or not
    bool stopping = false;

    // The jobs for new threads, which start() and a thread giving back its place make after the
    // lock is released.
    using Dispatch = std::vector<std::function<void()>>;

    // With the mutex held: hands queued jobs to idle threads (woken here: a worker may go as soon
    // as the lock is free), or to new ones, while fewer than the most threads run.
    Dispatch dispatch()
    {
        Dispatch spawned;
        while (!queued.empty() && busy < maxThreads) {
            std::function<void()> job = std::move(queued.front());
            queued.pop_front();
            ++busy;
            ++running;
            if (!idle.empty()) {
                Worker* worker = idle.back();
                idle.pop_back();
                worker->job = std::move(job);
                worker->wake.notify_one();
            } else {
                spawned.push_back(std::move(job));
            }
        }
        return spawned;
    }

    static void carryOut(const std::shared_ptr<Private>& self, Dispatch spawned)
    {
        for (std::function<void()>& job : spawned) {
            try {
                std::thread([self, job]() mutable { work(self, std::move(job)); }).detach();
            } catch (const std::system_error& e) {
                // No thread to be had: the job waits for one of the pool's to be free.
                MuraLogger::error(QStringLiteral("Pool \"%1\" could not start a thread: %2")
                                      .arg(self->name, QString::fromUtf8(e.what())));
                std::lock_guard lock(self->mutex);
                --self->busy;
                --self->running;
                self->queued.push_front(std::move(job));
            }
        }
    }

    // A thread of the pool: runs `job`, then what is queued, then waits a while for more.
    static void work(const std::shared_ptr<Private>& self, std::function<void()> job)
    {
        pthread_setname_np(pthread_self(), self->threadName.constData());
        std::unique_lock lock(self->mutex);
        for (;;) {
            lock.unlock();
            job();
            job = nullptr; // what it holds goes before the lock is taken
            lock.lock();
            --self->busy;
            --self->running;
            if (!self->queued.empty() && self->busy < self->maxThreads) {
                job = std::move(self->queued.front());
                self->queued.pop_front();
                ++self->busy;
                ++self->running;
                continue;
            }
            if (self->running == 0 && self->queued.empty())
                self->done.notify_all();
            Worker me;
            if (!self->stopping) {
                self->idle.push_back(&me);
                me.wake.wait_for(lock, kIdleExpiry, [&] { return me.job || me.stop; });
            }
            if (me.job) {
                job = std::move(me.job);
                continue;
            }
            // Expired or stopped: no longer offered work.
            if (auto it = std::find(self->idle.begin(), self->idle.end(), &me); it != self->idle.end())
                self->idle.erase(it);
            return;
        }
    }
};

Executor::Executor(const QString& name, int maxThreads) : d(std::make_shared<Private>())
{
    d->name = name;
    d->threadName = name.toUtf8().left(15); // the system's limit for a thread's name
    d->maxThreads = effectiveWidth(maxThreads);
}

Executor::~Executor()
{
    {
        std::unique_lock lock(d->mutex);
        d->done.wait(lock, [this] { return d->running == 0 && d->queued.empty(); });
        d->stopping = true;
        for (Private::Worker* worker : d->idle) {
            worker->stop = true;
            worker->wake.notify_one();
        }
        d->idle.clear();
    }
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
    auto wrapped = [this, job = std::move(job)] {
        Executor* const outer = t_pool;
        t_pool = this;
        try {
            job();
        } catch (...) {
            logFailure(d->name);
        }
        t_pool = outer;
    };
    Private::Dispatch dispatch;
    {
        std::lock_guard lock(d->mutex);
        d->queued.push_back(std::move(wrapped));
        dispatch = d->dispatch();
    }
    Private::carryOut(d, std::move(dispatch));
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
    std::unique_lock lock(d->mutex);
    d->done.wait(lock, [this] { return d->running == 0 && d->queued.empty(); });
}

QString Executor::name() const
{
    return d->name;
}

int Executor::maxThreadCount() const
{
    return d->maxThreads;
}

Executor::BlockingWait::BlockingWait() : m_pool(t_pool)
{
    // The place given back lets the pool run one more job meanwhile.
    if (!m_pool)
        return;
    Private::Dispatch dispatch;
    {
        std::lock_guard lock(m_pool->d->mutex);
        --m_pool->d->busy;
        dispatch = m_pool->d->dispatch();
    }
    Private::carryOut(m_pool->d, std::move(dispatch));
}

Executor::BlockingWait::~BlockingWait()
{
    // Taken back even when the pool is full meanwhile: the thread goes on with its job at once.
    if (!m_pool)
        return;
    std::lock_guard lock(m_pool->d->mutex);
    ++m_pool->d->busy;
}
