#include "foundation/Throttle.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QList>

using std::chrono::milliseconds;

namespace {

class ThrottleTest : public ::testing::Test
{
protected:
    Throttle::Action recording(int action)
    {
        return [this, action] { runs.append({clock->now().count(), action}); };
    }

    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    QList<QPair<qint64, int>> runs; // time, action
};

} // namespace

TEST_F(ThrottleTest, FirstRequestRunsAtOnceLaterOnesFoldIntoOneAtTheEndOfTheInterval)
{
    Throttle throttle(milliseconds(500), clock);
    throttle.request(recording(1));
    EXPECT_EQ(runs, (QList<QPair<qint64, int>>{{0, 1}}));
    clock->advance(milliseconds(100));
    throttle.request(recording(2));
    clock->advance(milliseconds(100));
    throttle.request(recording(3));
    clock->advance(milliseconds(299));
    EXPECT_EQ(runs.size(), 1);
    clock->advance(milliseconds(1));
    // The last one asked for, once, when the interval ends; that run starts an interval of its own.
    EXPECT_EQ(runs, (QList<QPair<qint64, int>>{{0, 1}, {500, 3}}));
    throttle.request(recording(4));
    clock->advance(milliseconds(499));
    EXPECT_EQ(runs.size(), 2);
    clock->advance(milliseconds(1));
    EXPECT_EQ(runs.last(), (QPair<qint64, int>{1000, 4}));

    // A quiet interval ends the throttling: the next request runs at once again.
    clock->advance(milliseconds(600));
    throttle.request(recording(5));
    EXPECT_EQ(runs.last(), (QPair<qint64, int>{1600, 5}));
}

TEST_F(ThrottleTest, ARunWaitingWhenTheThrottleGoesIsDropped)
{
    {
        Throttle throttle(milliseconds(500), clock);
        throttle.request(recording(1));
        throttle.request(recording(2));
    }
    clock->advance(milliseconds(1000));
    EXPECT_EQ(runs, (QList<QPair<qint64, int>>{{0, 1}}));
}

TEST_F(ThrottleTest, AFlushRunsTheWaitingRunNowAndTheIntervalGoesOn)
{
    Throttle throttle(milliseconds(500), clock);
    throttle.flush();
    throttle.request(recording(1));
    clock->advance(milliseconds(100));
    throttle.request(recording(2));
    throttle.request(recording(3));
    throttle.flush();
    throttle.flush();
    EXPECT_EQ(runs, (QList<QPair<qint64, int>>{{0, 1}, {100, 3}}));
    // Nothing waits at the end of the interval; a request within it waits for that end.
    clock->advance(milliseconds(200));
    throttle.request(recording(4));
    clock->advance(milliseconds(199));
    EXPECT_EQ(runs.size(), 2);
    clock->advance(milliseconds(1));
    EXPECT_EQ(runs.last(), (QPair<qint64, int>{500, 4}));
}
