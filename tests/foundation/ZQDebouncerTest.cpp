#include "foundation/ZQDebouncer.h"
#include "foundation/MainThread.h"
#include "support/MainLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr double kInterval = 0.1;
constexpr milliseconds kIntervalMs{100};

struct Ran
{
    int action;
    milliseconds at;
};

// The debouncer waits on a clock that only the test moves on.
class ZQDebouncerTest : public ::testing::Test
{
protected:
    ZQDebouncer::Action recording(int action)
    {
        return [this, action] { runs.push_back({action, clock->now()}); };
    }

    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    std::vector<Ran> runs;
};

} // namespace

TEST_F(ZQDebouncerTest, aBurstRunsOnlyItsLastActionOnceAfterTheQuietInterval)
{
    ZQDebouncer debouncer(kInterval, clock);
    EXPECT_DOUBLE_EQ(debouncer.interval(), kInterval);
    for (int i = 1; i <= 3; ++i) {
        debouncer.debounce(recording(i));
        clock->advance(milliseconds(20)); // well inside the interval
    }
    const milliseconds lastRequest = clock->now() - milliseconds(20);
    clock->advance(kIntervalMs - milliseconds(21));
    EXPECT_TRUE(runs.empty());
    clock->advance(milliseconds(1));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].action, 3);
    EXPECT_EQ(runs[0].at, lastRequest + kIntervalMs);
    clock->advance(10 * kIntervalMs); // no late second run
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(ZQDebouncerTest, aRequestDuringARunRunsOneIntervalAfterThatRun)
{
    ZQDebouncer debouncer(kInterval, clock);
    milliseconds firstEnded{0};
    bool secondRanDuringFirst = false;
    bool inFirst = false;
    debouncer.debounce([&] {
        inFirst = true;
        runs.push_back({1, clock->now()});
        debouncer.debounce([&] {
            secondRanDuringFirst = inFirst;
            runs.push_back({2, clock->now()});
        });
        EXPECT_TRUE(debouncer.isRunning());
        // A long action: the time passes while it runs, and the second run waits for its end.
        clock->advance(kIntervalMs + milliseconds(30));
        inFirst = false;
        firstEnded = clock->now();
    });
    clock->advance(kIntervalMs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(debouncer.isRunning());
    clock->advance(kIntervalMs - milliseconds(1));
    EXPECT_EQ(runs.size(), 1u);
    clock->advance(milliseconds(1));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(secondRanDuringFirst);
    EXPECT_EQ(runs[1].at, firstEnded + kIntervalMs);
}

TEST_F(ZQDebouncerTest, withTheSystemClockRequestsFromAWorkerRunOnTheMainThread)
{
    ZQDebouncer debouncer(0.01);
    std::vector<std::pair<int, bool>> ran;
    std::thread([&] {
        debouncer.debounce([&] { ran.emplace_back(1, isMainThread()); });
        debouncer.debounce([&] { ran.emplace_back(2, isMainThread()); });
    }).join();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !ran.empty(); }));
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].first, 2);
    EXPECT_TRUE(ran[0].second);
}

TEST_F(ZQDebouncerTest, disposeDropsThePendingActionAndIgnoresLaterRequests)
{
    ZQDebouncer debouncer(kInterval, clock);
    debouncer.debounce(recording(1));
    debouncer.dispose();
    EXPECT_TRUE(debouncer.isDisposed());
    debouncer.debounce(recording(2));
    debouncer.runPending();
    clock->advance(10 * kIntervalMs);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ZQDebouncerTest, cancelDropsThePendingActionButKeepsTheDebouncerUsable)
{
    ZQDebouncer debouncer(kInterval, clock);
    debouncer.debounce(recording(1));
    debouncer.cancel();
    clock->advance(10 * kIntervalMs);
    EXPECT_TRUE(runs.empty());
    debouncer.debounce(recording(2));
    clock->advance(kIntervalMs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].action, 2);
}

TEST_F(ZQDebouncerTest, runPendingRunsTheStoredActionNowAndOnlyOnce)
{
    ZQDebouncer debouncer(kInterval, clock);
    debouncer.runPending(); // nothing stored: nothing happens
    EXPECT_TRUE(runs.empty());

    bool onMain = true;
    debouncer.debounce([&] {
        runs.push_back({1, clock->now()});
        onMain = isMainThread();
    });
    std::thread([&] { debouncer.runPending(); }).join();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(onMain); // on the calling thread
    clock->advance(10 * kIntervalMs);
    EXPECT_EQ(runs.size(), 1u); // the delayed run finds nothing left
}

TEST_F(ZQDebouncerTest, destroyingTheDebouncerCancelsItsPendingRun)
{
    {
        ZQDebouncer debouncer(kInterval, clock);
        debouncer.debounce(recording(1));
    }
    clock->advance(10 * kIntervalMs);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ZQDebouncerTest, anActionMayDestroyItsDebouncer)
{
    auto debouncer = std::make_unique<ZQDebouncer>(kInterval, clock);
    debouncer->debounce([&] {
        debouncer->debounce(recording(2)); // requested, then dropped with the debouncer
        debouncer.reset();
        runs.push_back({1, clock->now()});
    });
    clock->advance(kIntervalMs);
    clock->advance(10 * kIntervalMs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].action, 1);
}
