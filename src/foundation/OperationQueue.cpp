#include "foundation/OperationQueue.h"

#include "foundation/BlockOperation.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// The queues whose work the current thread is doing, innermost last (see the class comment).
thread_local std::vector<const OperationQueue*> t_heldQueues;

// Operations of one queue run one after the other on a pool thread before it hands the next to
// the pool again.
constexpr int kRunsOnOneThread = 16;

int effectiveWidth(int count)
{
    return count > 0 ? count : std::max(1, QThread::idealThreadCount());
}

} // namespace

struct OperationQueue::Private
{
    struct Entry
    {
        std::shared_ptr<Operation> operation;
        std::vector<const OperationQueue*> lentQueues;
    };

    OperationQueue* q = nullptr;
    QString name;
    bool isMain = false;

    mutable std::mutex mutex;
    std::condition_variable idle;
    std::deque<Entry> pending;
    std::vector<std::shared_ptr<Operation>> running;
    int width = 1;
    bool suspended = false;
    // Destroyed from one of its own operations, which still run on it.
    bool orphaned = false;
    Executor* executor = nullptr; // none for the main queue

    void enqueue(Entry entry)
    {
        std::vector<Entry> started;
        {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(entry));
            started = takeStartable();
        }
        hand(std::move(started));
    }

    // With the mutex held: takes the queued operations there is room for, now counted as running,
    // for hand() to start once the mutex is released (so that the pool's own lock is never taken
    // under the queue's, and whoever adds work waits for neither).
    std::vector<Entry> takeStartable()
    {
        std::vector<Entry> started;
        while (!suspended && static_cast<int>(running.size()) < width && !pending.empty()) {
            Entry entry = std::move(pending.front());
            pending.pop_front();
            if (entry.operation->isCancelled()) {
                entry.operation->start(); // only marks it finished
                continue;
            }
            running.push_back(entry.operation);
            started.push_back(std::move(entry));
        }
        if (pending.empty() && running.empty())
            idle.notify_all();
        return started;
    }

    // Without the mutex: starts what takeStartable() took. The queue lives on while they run (a
    // destructor waits for them), so this touches nothing that may go meanwhile.
    void hand(std::vector<Entry> started)
    {
        for (Entry& entry : started) {
            auto job = [this, entry = std::move(entry)]() mutable { runFrom(std::move(entry)); };
            // The main loop's hop lets go of the entry there, not on the thread that queued it.
            if (isMain)
                zqRunOnMainAsync(std::move(job));
            else
                executor->start(std::move(job));
        }
    }

    // Runs `entry` and, on a pool thread, the operations queued behind it in turn (a few at most,
    // so that a busy queue does not keep a thread from the others for long), instead of handing
    // each to the pool again: the pool's lock is taken once for a run of them.
    void runFrom(Entry entry)
    {
        for (int step = 0;; ++step) {
            run(entry);
            std::vector<Entry> started;
            // The last touch of the queue: once the mutex is released a waiting destructor may go on.
            bool last = false;
            {
                std::lock_guard lock(mutex);
                running.erase(std::find(running.begin(), running.end(), entry.operation));
                started = takeStartable();
                last = orphaned && running.empty() && pending.empty();
            }
            // The queue was destroyed by one of its own operations: the last one to end frees it.
            if (last) {
                delete this;
                return;
            }
            if (started.empty())
                return;
            if (isMain || step + 1 >= kRunsOnOneThread) {
                hand(std::move(started));
                return;
            }
            entry = std::move(started.front());
            started.erase(started.begin());
            hand(std::move(started));
        }
    }

    void run(const Entry& entry)
    {
        const std::vector<const OperationQueue*> saved = t_heldQueues;
        t_heldQueues = entry.lentQueues;
        t_heldQueues.push_back(q);
        try {
            entry.operation->start();
        } catch (const std::exception& e) {
            MuraLogger::error(
                QStringLiteral("Exception in operation of queue \"%1\": %2").arg(name, QString::fromUtf8(e.what())));
        } catch (...) {
            MuraLogger::error(QStringLiteral("Exception in operation of queue \"%1\"").arg(name));
        }
        t_heldQueues = saved;
    }

    void dropPending()
    {
        for (Entry& entry : pending) {
            entry.operation->cancel();
            entry.operation->start();
        }
        pending.clear();
    }
};

OperationQueue::OperationQueue(const QString& name, int maxConcurrentOperationCount, Executor& executor)
    : d(std::make_unique<Private>())
{
    d->q = this;
    d->name = name;
    d->width = effectiveWidth(maxConcurrentOperationCount);
    d->executor = &executor;
}

OperationQueue::OperationQueue(MainTag) : d(std::make_unique<Private>())
{
    d->q = this;
    d->name = QStringLiteral("main");
    d->isMain = true;
}

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard lock(d->mutex);
        if (d->suspended)
            d->dropPending();
    }
    if (isCurrentQueue()) {
        // The last owner let go inside one of the queue's own operations (a context released by
        // work on its own queue): it cannot wait for itself, so its running work frees it.
        std::lock_guard lock(d->mutex);
        d->orphaned = true;
        d->q = nullptr;
        d.release();
        return;
    }
    waitUntilAllOperationsAreFinished();
}

OperationQueue* OperationQueue::mainQueue()
{
    // Never destroyed: main-loop work may still be queued when the process ends.
    static OperationQueue* const queue = new OperationQueue(MainTag{});
    return queue;
}

OperationQueue* OperationQueue::currentQueue()
{
    if (!t_heldQueues.empty())
        return const_cast<OperationQueue*>(t_heldQueues.back());
    if (isMainThread())
        return mainQueue();
    return nullptr;
}

QString OperationQueue::name() const
{
    return d->name;
}

bool OperationQueue::isMainQueue() const
{
    return d->isMain;
}

void OperationQueue::addOperation(std::function<void()> block)
{
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation)
{
    if (!operation)
        return;
    d->enqueue({std::move(operation), {}});
}

void OperationQueue::addOperationAndWait(const std::function<void()>& block)
{
    if (isCurrentQueue()) {
        block();
        return;
    }
    std::exception_ptr failure;
    auto operation = std::make_shared<BlockOperation>([&] {
        try {
            block();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    d->enqueue({operation, t_heldQueues});
    operation->waitUntilFinished();
    if (failure)
        std::rethrow_exception(failure);
}

void OperationQueue::setSuspended(bool suspended)
{
    std::vector<Private::Entry> started;
    {
        std::lock_guard lock(d->mutex);
        d->suspended = suspended;
        started = d->takeStartable();
    }
    d->hand(std::move(started));
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(d->mutex);
    return d->suspended;
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(d->mutex);
    for (const auto& operation : d->running)
        operation->cancel();
    d->dropPending();
    // Nothing is left to start; this only tells the waits that the queue may be idle now.
    [[maybe_unused]] const auto none = d->takeStartable();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    if (isCurrentQueue()) {
        XLogAssert(false,
                   QStringLiteral("waitUntilAllOperationsAreFinished called from its own queue \"%1\"").arg(d->name));
        return;
    }
    const Executor::BlockingWait wait;
    std::unique_lock lock(d->mutex);
    d->idle.wait(lock, [this] { return d->pending.empty() && d->running.empty(); });
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->pending.size() + d->running.size());
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->width;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    if (d->isMain)
        return; // the main loop runs one thing at a time
    std::vector<Private::Entry> started;
    {
        std::lock_guard lock(d->mutex);
        d->width = effectiveWidth(count);
        started = d->takeStartable();
    }
    d->hand(std::move(started));
}

bool OperationQueue::isCurrentQueue() const
{
    if (d->isMain && isMainThread())
        return true;
    return std::find(t_heldQueues.begin(), t_heldQueues.end(), this) != t_heldQueues.end();
}
