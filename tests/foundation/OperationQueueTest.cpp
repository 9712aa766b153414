#include "foundation/OperationQueue.h"
#include "foundation/Operation.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A one-shot gate that workers can wait on with a time limit.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool waitOpen(int ms = testsupport::kWaitLimitMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class PollingOperation : public Operation
{
public:
    explicit PollingOperation(Gate& started) : m_started(started) {}
    std::atomic<bool> sawCancel{false};

protected:
    void main() override
    {
        m_started.open();
        while (!isCancelled())
            std::this_thread::yield();
        sawCancel = true;
    }

private:
    Gate& m_started;
};

} // namespace

TEST(OperationQueue, serialQueueRunsOneAtATimeInOrder)
{
    OperationQueue queue(QStringLiteral("serial"));
    std::vector<int> order;
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    for (int i = 0; i < 50; ++i) {
        queue.addOperation([&, i] {
            const int now = ++active;
            maxActive = std::max(maxActive.load(), now);
            order.push_back(i); // unsynchronised on purpose: a second thread here is a fault
            --active;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(maxActive.load(), 1);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, wideQueueRunsOperationsSideBySideWithinItsWidth)
{
    OperationQueue queue(QStringLiteral("wide"), 3);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 3);
    // The first operation can only finish when the second runs beside it.
    Gate secondStarted;
    std::atomic<bool> firstSawSecond{false};
    queue.addOperation([&] { firstSawSecond = secondStarted.waitOpen(); });
    queue.addOperation([&] { secondStarted.open(); });

    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    for (int i = 0; i < 40; ++i) {
        queue.addOperation([&] {
            const int now = ++active;
            int seen = maxActive.load();
            while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {}
            std::this_thread::yield();
            --active;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(firstSawSecond);
    EXPECT_LE(maxActive.load(), 3);
}

TEST(OperationQueue, suspendedQueueHoldsItsOperationsUntilResumed)
{
    OperationQueue queue(QStringLiteral("suspended"));
    queue.setSuspended(true);
    EXPECT_TRUE(queue.isSuspended());
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i)
        queue.addOperation([&] { ++ran; });
    EXPECT_EQ(queue.operationCount(), 3);
    EXPECT_EQ(ran.load(), 0);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 3);
}

TEST(OperationQueue, cancelDropsPendingWorkAndFlagsRunningWork)
{
    OperationQueue queue(QStringLiteral("cancel"));
    Gate started;
    auto running = std::make_shared<PollingOperation>(started);
    queue.addOperation(running);
    ASSERT_TRUE(started.waitOpen());

    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i)
        queue.addOperation([&] { ++ran; });
    EXPECT_EQ(queue.operationCount(), 4);
    // A caller waiting for a dropped operation is released.
    std::thread waiter([&] { queue.addOperationAndWait([&] { ++ran; }); });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return queue.operationCount() == 5; }));

    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    waiter.join();
    EXPECT_TRUE(running->sawCancel);
    EXPECT_TRUE(running->isFinished());
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(queue.operationCount(), 0);

    // The queue stays usable.
    queue.addOperationAndWait([&] { ++ran; });
    EXPECT_EQ(ran.load(), 1);
}

TEST(OperationQueue, addOperationAndWaitRunsOnTheQueueAndInlineFromIt)
{
    OperationQueue queue(QStringLiteral("context"));
    QThread* outer = nullptr;
    QThread* inner = nullptr;
    bool innerWasCurrent = false;
    queue.addOperationAndWait([&] {
        outer = QThread::currentThread();
        // From its own serial queue: inline, not a self-deadlock.
        queue.addOperationAndWait([&] {
            inner = QThread::currentThread();
            innerWasCurrent = queue.isCurrentQueue() && OperationQueue::currentQueue() == &queue;
        });
    });
    EXPECT_NE(outer, QThread::currentThread());
    EXPECT_EQ(inner, outer);
    EXPECT_TRUE(innerWasCurrent);
    EXPECT_FALSE(queue.isCurrentQueue());
}

TEST(OperationQueue, addOperationAndWaitPassesExceptionsOn)
{
    OperationQueue queue(QStringLiteral("throws"));
    EXPECT_THROW(queue.addOperationAndWait([] { throw std::runtime_error("boom"); }), std::runtime_error);

    // In a plain operation the exception is logged and the queue goes on.
    testsupport::LogCapture log;
    queue.addOperation([] { throw std::runtime_error("lost"); });
    bool after = false;
    queue.addOperationAndWait([&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_TRUE(log.contains(QStringLiteral("lost"), MuraLog::Error));
}

TEST(OperationQueue, aWaitingQueueLendsItselfToTheWorkItWaitsFor)
{
    // A child context waits for its parent, whose work asks the child again: no deadlock.
    OperationQueue child(QStringLiteral("child"));
    OperationQueue parent(QStringLiteral("parent"));
    bool reachedChildAgain = false;
    child.addOperationAndWait([&] {
        parent.addOperationAndWait([&] {
            child.addOperationAndWait([&] { reachedChildAgain = child.isCurrentQueue(); });
            EXPECT_EQ(OperationQueue::currentQueue(), &parent);
        });
    });
    EXPECT_TRUE(reachedChildAgain);

    // Only a waiting caller lends: plain asynchronous work does not see the queue as current.
    bool asyncSawChild = true;
    child.addOperationAndWait([&] { parent.addOperation([&] { asyncSawChild = child.isCurrentQueue(); }); });
    parent.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(asyncSawChild);
}

TEST(OperationQueue, currentQueueByThread)
{
    EXPECT_EQ(OperationQueue::currentQueue(), OperationQueue::mainQueue());
    OperationQueue* onPlainThread = OperationQueue::mainQueue();
    std::thread([&] { onPlainThread = OperationQueue::currentQueue(); }).join();
    EXPECT_EQ(onPlainThread, nullptr);
}

TEST(OperationQueue, mainQueueRunsOnTheMainLoop)
{
    OperationQueue* main = OperationQueue::mainQueue();
    EXPECT_TRUE(main->isMainQueue());
    EXPECT_TRUE(main->isCurrentQueue());

    bool inline_ = false;
    main->addOperationAndWait([&] { inline_ = true; });
    EXPECT_TRUE(inline_);

    std::vector<int> order;
    std::atomic<bool> waitedOnWorker{false};
    std::thread worker([&] {
        main->addOperation([&] { order.push_back(1); });
        main->addOperationAndWait([&] { order.push_back(QThread::currentThread() == qApp->thread() ? 2 : -2); });
        waitedOnWorker = true;
    });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return waitedOnWorker.load(); }));
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(OperationQueue, waitingFromTheQueueItselfIsRefused)
{
    testsupport::LogCapture log;
    OperationQueue queue(QStringLiteral("self"));
    queue.addOperationAndWait([&] { queue.waitUntilAllOperationsAreFinished(); });
    EXPECT_TRUE(
        log.contains(QStringLiteral("waitUntilAllOperationsAreFinished called from its own queue"), MuraLog::Error));
}

TEST(OperationQueue, destructionFinishesQueuedWork)
{
    std::atomic<int> ran{0};
    {
        OperationQueue queue(QStringLiteral("scoped"), 2);
        for (int i = 0; i < 20; ++i)
            queue.addOperation([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 20);

    {
        OperationQueue suspended(QStringLiteral("suspended scoped"));
        suspended.setSuspended(true);
        suspended.addOperation([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 20);
}

// The last owner of a queue may let it go inside one of the queue's own operations (a private
// context released by work on its queue): the queue goes once that work has ended, never under it.
TEST(OperationQueue, aQueueReleasedByItsOwnOperationGoesWhenTheOperationEnds)
{
    testsupport::LogCapture log;
    std::atomic<bool> finished{false};
    auto queue = std::make_shared<OperationQueue>(QStringLiteral("released by itself"));
    OperationQueue* raw = queue.get();
    std::shared_ptr<OperationQueue> owner = queue;
    queue.reset();
    Gate queued;
    std::atomic<bool> after{false};
    raw->addOperation([&finished, &owner, &queued] {
        queued.waitOpen();
        owner.reset(); // the queue's destructor runs here, on its own queue
        finished = true;
    });
    // Queued behind it, this runs all the same, and the queue goes after it.
    raw->addOperation([&after] { after = true; });
    queued.open();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return finished.load() && after.load(); }));
    EXPECT_FALSE(log.contains(QStringLiteral("called from its own queue")));
}

// A serial queue runs what is queued behind an operation on the same pool thread, but not for
// ever: a queue with much to do leaves room for the others on a pool of one thread.
TEST(OperationQueue, aBusyQueueLeavesRoomForOthersOnItsPool)
{
    Executor pool(QStringLiteral("one thread"), 1);
    OperationQueue busy(QStringLiteral("busy"), 1, pool), other(QStringLiteral("other"), 1, pool);
    Gate queued;
    std::mutex mutex;
    std::vector<QString> order;
    const auto note = [&](const QString& what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
    };
    busy.addOperation([&] { queued.waitOpen(); });
    for (int i = 0; i < 100; ++i)
        busy.addOperation([&, i] { note(QStringLiteral("busy %1").arg(i)); });
    other.addOperation([&] { note(QStringLiteral("other")); });
    queued.open();
    busy.waitUntilAllOperationsAreFinished();
    other.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 101u);
    const auto at = std::find(order.begin(), order.end(), QStringLiteral("other")) - order.begin();
    EXPECT_LT(at, 50) << "the other queue waited for the busy one's operations";
    // The busy queue's own order holds throughout.
    std::vector<QString> busyOrder;
    std::copy_if(order.begin(), order.end(), std::back_inserter(busyOrder),
                 [](const QString& what) { return what.startsWith(u"busy"); });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(busyOrder[size_t(i)], QStringLiteral("busy %1").arg(i));
}
