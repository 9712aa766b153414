/*
 * Checks a call that starts work elsewhere and blocks the calling thread until the work ends or a
 * timeout passes, returning whether it ended in time. Work is either a plain function or one that
 * receives a callback to report its end. Since the main thread is refused, the tests make the call
 * from a worker thread while the main loop keeps running.
 */
#include "foundation/RunBlocking.h"
#include "foundation/MainThread.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <future>
#include <memory>

using namespace std::chrono_literals;

TEST(RunBlocking, isRefusedOnTheMainThread)
{
    testsupport::LogCapture log;
    auto started = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(zqRunBlocking(1s, [started] { *started = true; }));
    EXPECT_TRUE(log.contains(QStringLiteral("zqRunBlocking refused on the main thread"), MuraLog::Warning));
    // Leaves time for work started by mistake to show itself.
    testsupport::pumpFor(20);
    EXPECT_FALSE(*started);
}

TEST(RunBlocking, reportsWhetherTheWorkFinishedInTimeAndLetsAnOverrunFinish)
{
    bool quick = false;
    bool overrun = true;
    qint64 waitedMs = 0;
    // The promise and the flag are shared because the overrunning work still uses them after the
    // call that started it has returned.
    auto release = std::make_shared<std::promise<void>>();
    auto gate = release->get_future().share();
    auto finishedLate = std::make_shared<std::atomic<bool>>(false);

    EXPECT_TRUE(testsupport::runOnWorker([&] {
        quick = zqRunBlocking(5s, [] {});
        QElapsedTimer clock;
        clock.start();
        overrun = zqRunBlocking(100ms, [gate, finishedLate] {
            gate.wait();
            *finishedLate = true;
        });
        waitedMs = clock.elapsed();
    }));

    EXPECT_TRUE(quick);
    EXPECT_FALSE(overrun);
    // The bound lies a little under the 100 ms timeout, so a slightly early wake-up still passes.
    EXPECT_GE(waitedMs, 90);
    // The overrunning work was not stopped: it finishes once allowed to.
    EXPECT_FALSE(*finishedLate);
    release->set_value();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return finishedLate->load(); }));
}

TEST(RunBlocking, waitsForAsynchronousWorkThatFinishesOnTheMainThread)
{
    bool finished = false;
    bool neverDone = true;
    bool thrown = false;
    EXPECT_TRUE(testsupport::runOnWorker([&] {
        // The callback is reached through the main loop, so this finishes only if that loop runs
        // while the worker is blocked.
        finished = zqRunBlocking(5s, [](std::function<void()> done) { zqRunOnMainAsync([done] { done(); }); });
        neverDone = zqRunBlocking(50ms, [](const std::function<void()>&) {});
        // Work that throws has ended: the wait ends with it.
        thrown = zqRunBlocking(5s, [](const std::function<void()>&) { throw std::runtime_error("bad"); });
    }));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(neverDone);
    EXPECT_TRUE(thrown);
}
