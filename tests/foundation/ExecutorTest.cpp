#include "foundation/Executor.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

int threadsOfTheProcess()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(Executor, queuesHoldNoThreadsOfTheirOwn)
{
    OperationQueue(QStringLiteral("first")).addOperationAndWait([] {}); // the store pool's first thread
    const int before = threadsOfTheProcess();
    std::vector<std::unique_ptr<OperationQueue>> queues;
    std::set<QThread*> ranOn;
    for (int i = 0; i < 50; ++i) {
        queues.push_back(std::make_unique<OperationQueue>(QStringLiteral("context"), 1));
        queues.back()->addOperationAndWait([&] { ranOn.insert(QThread::currentThread()); });
    }
    // Fifty live serial queues, used one after the other: a few threads of the pool did it all (a
    // job may come before the thread of the one before is free again, which then starts another).
    EXPECT_LE(threadsOfTheProcess() - before, 10);
    EXPECT_LE(ranOn.size(), 10u);
}

TEST(Executor, theMainThreadWaitsForAPoolWhoseThreadsAllWaitForTheMainThread)
{
    Executor pool(QStringLiteral("small"), 2);
    OperationQueue first(QStringLiteral("first"), 1, pool), second(QStringLiteral("second"), 1, pool);
    OperationQueue waited(QStringLiteral("waited"), 1, pool);
    std::latch hopping(2);
    std::atomic<int> hopped = 0;
    for (OperationQueue* queue : {&first, &second})
        queue->addOperation([&] {
            hopping.count_down();
            zqRunOnMainSync([&] { ++hopped; });
        });
    hopping.wait(); // both threads of the pool are taken by work that waits for this thread
    bool ran = false;
    waited.addOperationAndWait([&] { ran = !isMainThread(); });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return hopped == 2; }));
}

TEST(Executor, runTogetherRunsEveryPartAlsoFromAFullPool)
{
    Executor pool(QStringLiteral("one"), 1);
    std::atomic<int> parts = 0;
    bool callerRanTheFirst = false;
    std::latch done(1);
    pool.start([&] {
        QThread* const caller = QThread::currentThread();
        std::vector<std::function<void()>> work;
        work.emplace_back([&] {
            callerRanTheFirst = QThread::currentThread() == caller;
            ++parts;
        });
        for (int i = 0; i < 5; ++i)
            work.emplace_back([&] { ++parts; });
        pool.runTogether(std::move(work));
        done.count_down();
    });
    done.wait();
    EXPECT_EQ(parts, 6);
    EXPECT_TRUE(callerRanTheFirst);
}

TEST(Executor, runTogetherPassesTheFirstFailureOnAfterAllPartsEnded)
{
    Executor pool(QStringLiteral("parts"), 2);
    std::atomic<int> ended = 0;
    std::vector<std::function<void()>> work;
    work.emplace_back([&] {
        ++ended;
        throw std::runtime_error("first part");
    });
    for (int i = 0; i < 3; ++i)
        work.emplace_back([&] { ++ended; });
    EXPECT_THROW(pool.runTogether(std::move(work)), std::runtime_error);
    EXPECT_EQ(ended, 4);
}

// Jobs beyond the pool's width wait for a thread to be free (one waiting for its own work gives
// its place back), and the pool's end waits for every job queued on it.
TEST(Executor, jobsBeyondItsWidthWaitTheirTurnAndItsEndWaitsForThem)
{
    std::atomic<int> ran = 0;
    int peak = 0;
    {
        Executor pool(QStringLiteral("two"), 2);
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        bool release = false;
        for (int i = 0; i < 8; ++i)
            pool.start([&] {
                std::unique_lock lock(mutex);
                peak = std::max(peak, ++running);
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
                --running;
                ++ran;
            });
        std::unique_lock lock(mutex);
        EXPECT_TRUE(
            changed.wait_for(lock, std::chrono::milliseconds(testsupport::kWaitLimitMs), [&] { return running == 2; }));
        release = true;
        changed.notify_all();
    }
    EXPECT_EQ(ran, 8);
    EXPECT_EQ(peak, 2);
}

TEST(Executor, aFailingJobIsLoggedAndThePoolGoesOn)
{
    testsupport::LogCapture log;
    Executor pool(QStringLiteral("failing"), 1);
    pool.start([] { throw std::runtime_error("broken job"); });
    std::atomic<bool> next = false;
    pool.start([&] { next = true; });
    pool.waitForDone();
    EXPECT_TRUE(next);
    EXPECT_TRUE(log.contains(QStringLiteral("broken job"), MuraLog::Error));
}

} // namespace
