#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

// Runs the main event loop until `condition` holds or `timeoutMs` passes; returns whether it held.
// Use it wherever a worker waits for the main thread or a timer must fire.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Runs the main event loop for `ms` milliseconds (for checks that something did *not* happen).
inline void pumpFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
}

// Runs `fn` on a new thread while the main loop keeps turning, so that the worker's synchronous hops
// to the main thread complete; returns once `fn` has returned, or false after `timeoutMs` (then
// the thread is still joined, so a hung worker hangs the test rather than corrupting it).
inline bool runOnWorker(const std::function<void()>& fn, int timeoutMs = 5000)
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
