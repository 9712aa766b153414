/*
 * Hands work to the store pool and blocks the caller until the work reports its end or the time is
 * up. Caller and work share one reference-counted state, so a report that comes after the timeout
 * still finds its mutex. A true result means ended, not succeeded, since an exception is logged
 * and then counts as the end.
 */
#include "foundation/RunBlocking.h"

#include "foundation/Executor.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Shared between the waiting caller and the work, which may outlive the wait.
struct BlockingState
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    void markDone()
    {
        {
            // The flag changes under the mutex, so the waiter cannot check it and then miss the
            // notification before it sleeps.
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }
};

// Rethrows the exception being handled to learn its type, so it may only be called inside a catch
// block.
void logFailure()
{
    try {
        throw;
    } catch (const std::exception& e) {
        MuraLogger::error(QStringLiteral("zqRunBlocking: exception: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        MuraLogger::error(QStringLiteral("zqRunBlocking: exception"));
    }
}

} // namespace

bool zqRunBlocking(std::chrono::milliseconds timeout, ZQAsyncBlock fn)
{
    if (isMainThread()) {
        MuraLogger::warning(QStringLiteral("zqRunBlocking refused on the main thread"));
        return false;
    }
    if (!fn)
        return true;
    auto state = std::make_shared<BlockingState>();
    Executor::store().start([fn = std::move(fn), state] {
        try {
            fn([state] { state->markDone(); });
        } catch (...) {
            logFailure();
            state->markDone();
        }
    });
    // A pool thread that waits here lends its place, so that the work can have one.
    const Executor::BlockingWait wait;
    std::unique_lock lock(state->mutex);
    // The condition also covers work that ended before the wait began, and spurious wake-ups.
    return state->finished.wait_for(lock, std::max(timeout, std::chrono::milliseconds(0)), [&] { return state->done; });
}

bool zqRunBlocking(std::chrono::milliseconds timeout, std::function<void()> fn)
{
    return zqRunBlocking(timeout, ZQAsyncBlock([fn = std::move(fn)](const std::function<void()>& done) {
                             if (fn)
                                 fn();
                             done();
                         }));
}
