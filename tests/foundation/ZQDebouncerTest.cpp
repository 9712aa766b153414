#include "foundation/MainThread.h"
#include "foundation/ZQDebouncer.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <thread>
#include <vector>

namespace {

// Short intervals keep the tests quick; the rules, not the durations, are under test.
constexpr double kInterval = 0.1;
constexpr qint64 kIntervalMs = 100;
// Timers may fire a little early by the clock's rounding; never by much.
constexpr qint64 kSlackMs = 10;

struct Ran
{
    int action;
    qint64 at;
    bool onMain;
};

class ZQDebouncerTest : public ::testing::Test
{
protected:
    ZQDebouncerTest() { clock.start(); }

    ZQDebouncer::Action recording(int action)
    {
        return [this, action] { runs.push_back({action, clock.elapsed(), zqIsMainThread()}); };
    }

    QElapsedTimer clock;
    std::vector<Ran> runs;
};

} // namespace

TEST_F(ZQDebouncerTest, aBurstRunsOnlyItsLastActionOnceAfterTheQuietInterval)
{
    ZQDebouncer debouncer(kInterval);
    EXPECT_DOUBLE_EQ(debouncer.interval(), kInterval);
    qint64 lastRequest = 0;
    for (int i = 1; i <= 3; ++i) {
        lastRequest = clock.elapsed();
        debouncer.debounce(recording(i));
        testsupport::pumpFor(20); // well inside the interval
    }
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !runs.empty(); }));
    testsupport::pumpFor(2 * kIntervalMs); // no late second run
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].action, 3);
    EXPECT_TRUE(runs[0].onMain);
    EXPECT_GE(runs[0].at - lastRequest, kIntervalMs - kSlackMs);
}

TEST_F(ZQDebouncerTest, aRequestDuringARunRunsOneIntervalAfterThatRun)
{
    ZQDebouncer debouncer(kInterval);
    qint64 firstEnded = 0;
    bool secondRanDuringFirst = false;
    bool inFirst = false;
    debouncer.debounce([&] {
        inFirst = true;
        runs.push_back({1, clock.elapsed(), zqIsMainThread()});
        debouncer.debounce([&] {
            secondRanDuringFirst = inFirst;
            runs.push_back({2, clock.elapsed(), zqIsMainThread()});
        });
        EXPECT_TRUE(debouncer.isRunning());
        // Staying busy in the action is fine here: the second run waits for the end of this one.
        testsupport::pumpFor(kIntervalMs + 30);
        inFirst = false;
        firstEnded = clock.elapsed();
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return runs.size() == 2; }));
    EXPECT_FALSE(secondRanDuringFirst);
    EXPECT_FALSE(debouncer.isRunning());
    EXPECT_GE(runs[1].at - firstEnded, kIntervalMs - kSlackMs);
}

TEST_F(ZQDebouncerTest, requestsFromAWorkerRunOnTheMainThread)
{
    ZQDebouncer debouncer(kInterval);
    std::thread([&] {
        debouncer.debounce(recording(1));
        debouncer.debounce(recording(2));
    }).join();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !runs.empty(); }));
    testsupport::pumpFor(2 * kIntervalMs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].action, 2);
    EXPECT_TRUE(runs[0].onMain);
}

TEST_F(ZQDebouncerTest, disposeDropsThePendingActionAndIgnoresLaterRequests)
{
    ZQDebouncer debouncer(kInterval);
    debouncer.debounce(recording(1));
    debouncer.dispose();
    EXPECT_TRUE(debouncer.isDisposed());
    debouncer.debounce(recording(2));
    debouncer.runPending();
    testsupport::pumpFor(3 * kIntervalMs);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ZQDebouncerTest, cancelDropsThePendingActionButKeepsTheDebouncerUsable)
{
    ZQDebouncer debouncer(kInterval);
    debouncer.debounce(recording(1));
    debouncer.cancel();
    testsupport::pumpFor(2 * kIntervalMs);
    EXPECT_TRUE(runs.empty());
    debouncer.debounce(recording(2));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !runs.empty(); }));
    EXPECT_EQ(runs[0].action, 2);
}

TEST_F(ZQDebouncerTest, runPendingRunsTheStoredActionNowAndOnlyOnce)
{
    ZQDebouncer debouncer(kInterval);
    debouncer.runPending(); // nothing stored: nothing happens
    EXPECT_TRUE(runs.empty());

    debouncer.debounce(recording(1));
    std::thread([&] { debouncer.runPending(); }).join();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].onMain); // on the calling thread
    testsupport::pumpFor(2 * kIntervalMs);
    EXPECT_EQ(runs.size(), 1u); // the delayed run finds nothing left
}

TEST_F(ZQDebouncerTest, destroyingTheDebouncerCancelsItsPendingRun)
{
    {
        ZQDebouncer debouncer(kInterval);
        debouncer.debounce(recording(1));
    }
    testsupport::pumpFor(2 * kIntervalMs);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ZQDebouncerTest, anActionMayDestroyItsDebouncer)
{
    auto debouncer = std::make_unique<ZQDebouncer>(kInterval);
    debouncer->debounce([&] {
        debouncer->debounce(recording(2)); // requested, then dropped with the debouncer
        debouncer.reset();
        runs.push_back({1, clock.elapsed(), true});
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !runs.empty(); }));
    testsupport::pumpFor(2 * kIntervalMs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].action, 1);
}
