#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

void onWorker(const std::function<void()>& fn)
{
    EXPECT_TRUE(testsupport::runOnWorker(fn));
}

} // namespace

TEST(MainThread, onlyTheMainThreadIsTheMainQueue)
{
    EXPECT_TRUE(isMainThread());
    EXPECT_TRUE(zqIsMainQueue());

    bool plainThread = true;
    std::thread([&] { plainThread = zqIsMainQueue() || isMainThread(); }).join();
    EXPECT_FALSE(plainThread);

    OperationQueue queue(QStringLiteral("worker"));
    bool onQueue = true;
    queue.addOperationAndWait([&] { onQueue = zqIsMainQueue(); });
    EXPECT_FALSE(onQueue);

    bool onMainQueue = false;
    OperationQueue::mainQueue()->addOperation([&] { onMainQueue = zqIsMainQueue(); });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return onMainQueue; }));
}

TEST(MainThread, runOnMainSyncRunsAtOnceOnTheMainThread)
{
    // No event loop turns here: a queued hop would deadlock or run late.
    bool ran = false;
    zqRunOnMainSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainThread, runOnMainSyncFromAWorkerWaitsForTheMainThread)
{
    QThread* ranOn = nullptr;
    bool returnedAfterRun = false;
    onWorker([&] {
        zqRunOnMainSync([&] { ranOn = QThread::currentThread(); });
        returnedAfterRun = ranOn != nullptr;
    });
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_TRUE(returnedAfterRun);
}

TEST(MainThread, runOnMainAsyncRunsLaterOnTheMainThread)
{
    bool ran = false;
    zqRunOnMainAsync([&] { ran = isMainThread(); });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ran; }));

    bool fromWorker = false;
    std::thread([&] { zqRunOnMainAsync([&] { fromWorker = isMainThread(); }); }).join();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return fromWorker; }));
}

TEST(MainThread, runOnMainSyncReturnsResultsAndPassesExceptionsOn)
{
    EXPECT_EQ(zqRunOnMainSync([] { return 7; }), 7);
    EXPECT_EQ(zqRunOnMainSync([] { return QStringLiteral("main"); }), QStringLiteral("main"));
    EXPECT_THROW(zqRunOnMainSync([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);

    std::unique_ptr<int> moved;
    bool caught = false;
    bool ranOnMain = false;
    onWorker([&] {
        moved = zqRunOnMainSync([&] {
            ranOnMain = isMainThread();
            return std::make_unique<int>(42);
        });
        try {
            zqRunOnMainSync([] { throw std::runtime_error("from main"); });
        } catch (const std::runtime_error& e) {
            caught = std::string(e.what()) == "from main";
        }
    });
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, 42);
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(caught);
}

TEST(MainThread, runOnMainAsyncForAnObjectIsDroppedWhenTheObjectWentFirst)
{
    bool kept = false;
    bool dropped = false;
    QObject stays;
    auto goes = std::make_unique<QObject>();
    std::thread([&] {
        zqRunOnMainAsync(&stays, [&] { kept = isMainThread(); });
        zqRunOnMainAsync(goes.get(), [&] { dropped = true; });
    }).join();
    goes.reset();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return kept; }));
    testsupport::pumpFor(20);
    EXPECT_FALSE(dropped);
}

// What the work holds is let go on the main thread after it ran, never on the thread that handed
// it over: a library handed to the main thread as the last hold on it must end there. The worker
// lets go of its own reference to the queued call just after posting it, and the main thread,
// woken at once, often runs the call before that; the work's captures must not go with that
// reference.
TEST(MainThread, runOnMainAsyncLetsGoOfWhatTheWorkHoldsOnTheMainThread)
{
    constexpr int kHandOvers = 2000;
    std::atomic<int> released{0};
    std::atomic<int> releasedElsewhere{0};
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        for (int i = 0; i < kHandOvers; ++i) {
            std::shared_ptr<int> held(new int(i), [&](int* value) {
                if (!isMainThread())
                    ++releasedElsewhere;
                ++released;
                delete value;
            });
            zqRunOnMainAsync([held = std::move(held)] {});
        }
        posted = true;
    });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return posted && released == kHandOvers; }));
    worker.join();
    EXPECT_EQ(releasedElsewhere.load(), 0);
}
