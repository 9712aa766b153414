#include "foundation/EventLoopThread.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// What work posted to the thread holds ends on that thread once the work ran, even when the
// posting thread lets go of the queued call after the thread ran it: objects made for the thread
// are handed to it this way and must be deleted there.
TEST(EventLoopThread, letsGoOfWhatTheWorkHoldsOnItsOwnThread)
{
    constexpr int kHandOvers = 2000;
    EventLoopThread thread(QStringLiteral("test"));
    std::atomic<std::thread::id> loopThread{};
    std::atomic<bool> known{false};
    thread.post([&] {
        loopThread = std::this_thread::get_id();
        known = true;
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return known.load(); }));

    std::atomic<int> released{0};
    std::atomic<int> releasedElsewhere{0};
    for (int i = 0; i < kHandOvers; ++i) {
        std::shared_ptr<int> held(new int(i), [&](int* value) {
            if (std::this_thread::get_id() != loopThread.load())
                ++releasedElsewhere;
            ++released;
            delete value;
        });
        thread.post([held = std::move(held)] {});
    }
    EXPECT_TRUE(testsupport::pumpUntil([&] { return released == kHandOvers; }))
        << released.load() << " of " << kHandOvers << " holds let go";
    EXPECT_EQ(releasedElsewhere.load(), 0);
}
