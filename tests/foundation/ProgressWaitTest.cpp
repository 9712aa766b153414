#include "foundation/ProgressWait.h"
#include "foundation/ProgressSource.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

// The outcome of a wait on a thread of its own, while `drive` moves the clock and the work.
bool waitWhile(const std::shared_ptr<ProgressWait>& wait, const std::function<void()>& drive)
{
    bool result = false;
    std::thread waiter([&] { result = wait->wait(); });
    drive();
    waiter.join();
    return result;
}

// The limit counts from the last progress, not from the start: a wait whose work keeps moving
// lasts as long as the work; one whose work stands still for the limit ends without it.
TEST(ProgressWaitTest, OnlyWorkThatStandsStillForTheLimitEndsTheWait)
{
    auto clock = std::make_shared<testsupport::ManualClock>();
    const auto moving = ProgressWait::create(10s, clock);
    EXPECT_TRUE(waitWhile(moving, [&] {
        for (int step = 0; step < 5; ++step) {
            clock->advance(9s);
            moving->progressed();
        }
        clock->advance(9s);
        moving->finish();
    }));
    EXPECT_GE(clock->now(), 50s);

    const auto still = ProgressWait::create(10s, clock);
    EXPECT_FALSE(waitWhile(still, [&] {
        clock->advance(9s);
        still->progressed();
        clock->advance(10s);
    }));
    // Done before the wait began.
    const auto done = ProgressWait::create(10s, clock);
    done->finish();
    EXPECT_TRUE(done->wait());
}

// Every wait that watches a source moves with it; a wait that ended drops out of it.
TEST(ProgressWaitTest, AWaitWatchingASourceLastsWhileTheSourceMoves)
{
    auto clock = std::make_shared<testsupport::ManualClock>();
    ProgressSource queue;
    const auto first = ProgressWait::create(10s, clock);
    const auto second = ProgressWait::create(10s, clock);
    queue.watch(first);
    queue.watch(second);
    std::thread firstWaiter([&] { EXPECT_TRUE(first->wait()); });
    EXPECT_TRUE(waitWhile(second, [&] {
        for (int step = 0; step < 3; ++step) {
            clock->advance(9s);
            queue.moved();
        }
        first->finish();
        clock->advance(9s);
        queue.moved();
        second->finish();
    }));
    firstWaiter.join();
    EXPECT_EQ(queue.moves(), 4u);

    const auto unwatched = ProgressWait::create(10s, clock);
    EXPECT_FALSE(waitWhile(unwatched, [&] {
        clock->advance(9s);
        queue.moved();
        clock->advance(1s);
    }));
}

} // namespace
