#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

// How long a test waits for a condition it needs: long enough for a loaded machine and a sanitizer
// build, so that only a fault reaches it. Checks that something did *not* happen wait shorter (pumpFor).
inline constexpr int kWaitLimitMs = 120'000;

// Runs the main event loop until `condition` holds or `timeoutMs` passes; returns whether it held.
// Use it wherever a worker waits for the main thread or a timer must fire.
//
// The loop waits for events rather than polling for them (the variants of processEvents with a
// time never wait, so a test would keep a processor busy while it waits for the work it tests); a
// tick wakes it to look at conditions that no event announces (a flag another thread sets).
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = kWaitLimitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the main event loop for `ms` milliseconds (for checks that something did *not* happen).
inline void pumpFor(int ms)
{
    (void)pumpUntil([] { return false; }, ms);
}

// Runs `fn` on a new thread while the main loop keeps turning, so that the worker's synchronous hops
// to the main thread complete; returns once `fn` has returned, or false after `timeoutMs` (then
// the thread is still joined, so a hung worker hangs the test rather than corrupting it).
inline bool runOnWorker(const std::function<void()>& fn, int timeoutMs = kWaitLimitMs)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        fn();
        finished = true;
    });
    const bool inTime = pumpUntil([&] { return finished.load(); }, timeoutMs);
    worker.join();
    return inTime;
}

} // namespace testsupport
