#include "import/script/ScriptEnginePool.h"

#include "support/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

using testsupport::Gate;

// Engines are made when first needed and lent again once given back; a borrower that finds all
// of them lent waits for the next one given back.
TEST(ScriptEnginePool, EnginesAreMadeOnceAndLentAgain)
{
    ScriptEnginePool pool(2);
    {
        ScriptEnginePool::Lease a = pool.borrow();
        ScriptEnginePool::Lease b = pool.borrow();
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->group() && b->group());
        std::atomic<bool> lent{false};
        std::thread third([&] {
            ScriptEnginePool::Lease c = pool.borrow();
            lent = static_cast<bool>(c);
        });
        a = {}; // given back: the waiting borrower gets it
        third.join();
        EXPECT_TRUE(lent);
    }
    for (int i = 0; i < 10; ++i) {
        ScriptEnginePool::Lease again = pool.borrow();
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->thread().runAndWait([] {}, 5s));
    }
    EXPECT_EQ(pool.enginesMade(), 2);
}

// An abandoned engine is replaced while its thread still runs; once the pool is closed every
// wait, for a task or for an engine, ends at once and nothing more is lent.
TEST(ScriptEnginePool, AbandonedEnginesAreReplacedAndClosingEndsEveryWait)
{
    auto gate = std::make_shared<Gate>();
    ScriptEnginePool pool(1);
    {
        ScriptEnginePool::Lease stuck = pool.borrow();
        ASSERT_TRUE(stuck);
        EXPECT_FALSE(stuck->thread().runAndWait([gate] { gate->wait(); }, 20ms));
        stuck.abandon();
    }
    EXPECT_EQ(pool.abandonedBusy(), 1);
    ScriptEnginePool::Lease fresh = pool.borrow();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(pool.enginesMade(), 2);

    std::atomic<bool> taskWaitEnded{false};
    std::atomic<bool> borrowEnded{false};
    std::thread waiter([&] {
        EXPECT_FALSE(fresh->thread().runAndWait([gate] { gate->wait(); }, 1h));
        taskWaitEnded = true;
    });
    std::thread borrower([&] {
        EXPECT_FALSE(pool.borrow()); // the one engine is lent: waits until the pool closes
        borrowEnded = true;
    });
    pool.close();
    waiter.join();
    borrower.join();
    EXPECT_TRUE(taskWaitEnded && borrowEnded);
    EXPECT_FALSE(pool.borrow());
    gate->release(); // the tasks behind the gate end, and with them the threads
    fresh.abandon();
}

} // namespace
