#include "foundation/EngineThread.h"

#include "support/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using testsupport::Gate;

TEST(EngineThread, RunsEveryTaskOnOneThreadInTheOrderGiven)
{
    EngineThread engine("test engine");
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 5; ++i)
        engine.post([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    bool onIt = false;
    ASSERT_TRUE(engine.runAndWait([&] { onIt = engine.isCurrent(); }, 5s));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onIt);
    EXPECT_FALSE(engine.isCurrent());
    for (const std::thread::id id : threads)
        EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    // A task that waits for another of the same thread runs it at once instead of waiting for itself.
    bool inner = false;
    ASSERT_TRUE(engine.runAndWait([&] { inner = engine.runAndWait([&] {}, 1s); }, 5s));
    EXPECT_TRUE(inner);
}

// A wait ends at its limit or when interrupted while the task still runs; an abandoned thread is
// not waited for, and still finishes what it was given.
TEST(EngineThread, WaitsEndAtTheLimitOrWhenInterruptedAndAnAbandonedThreadIsLeft)
{
    auto gate = std::make_shared<Gate>();
    auto ranAfter = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<Gate>();
    {
        EngineThread engine("test engine");
        EXPECT_FALSE(engine.runAndWait([gate] { gate->wait(); }, 50ms));
        EXPECT_TRUE(engine.isBusy());
        std::atomic<bool> returned{false};
        std::thread waiter([&] {
            EXPECT_FALSE(engine.runAndWait([] {}, 1h));
            returned = true;
        });
        engine.interrupt();
        waiter.join();
        EXPECT_TRUE(returned);
        EXPECT_FALSE(engine.runAndWait([] {}, 1h)); // later waits end at once
        engine.post([ranAfter, done] {
            *ranAfter = true;
            done->release();
        });
        engine.abandon();
    } // not joined: the task behind the gate still runs
    EXPECT_FALSE(*ranAfter);
    gate->release();
    done->wait();
    EXPECT_TRUE(*ranAfter);
}

} // namespace
