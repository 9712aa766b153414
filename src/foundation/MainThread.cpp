#include "foundation/MainThread.h"

#include "foundation/Executor.h"
#include "foundation/MuraLogger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool zqIsMainQueue()
{
    // Only the main thread runs the main queue; work on a worker thread, queued or not, never does.
    return isMainThread();
}

void mainthread_detail::runOnMainSync(const std::function<void()>& fn)
{
    if (isMainThread()) {
        fn();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        // Without an application there is no main loop to wait for.
        MuraLogger::error(QStringLiteral("zqRunOnMainSync: no application object, running on the calling thread"));
        fn();
        return;
    }
    // The exception is carried back instead of escaping into the main loop.
    std::exception_ptr failure;
    const Executor::BlockingWait wait;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void zqRunOnMainAsync(std::function<void()> fn)
{
    zqRunOnMainAsync(QCoreApplication::instance(), std::move(fn));
}

void zqRunOnMainAsync(const QObject* receiver, std::function<void()> fn)
{
    if (QCoreApplication::instance() == nullptr) {
        MuraLogger::error(QStringLiteral("zqRunOnMainAsync: no application object, the work is dropped"));
        return;
    }
    if (receiver == nullptr)
        return; // its object is gone already
    // Delivered by the receiver's own event loop, which drops it when the receiver goes first.
    QMetaObject::invokeMethod(
        const_cast<QObject*>(receiver),
        [fn = std::move(fn)] {
            try {
                fn();
            } catch (const std::exception& e) {
                MuraLogger::error(QStringLiteral("Exception in main-thread work: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                MuraLogger::error(QStringLiteral("Exception in main-thread work"));
            }
        },
        Qt::QueuedConnection);
}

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
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }
};

bool waitBlocking(const char* function, int timeoutMs, const std::function<void(std::shared_ptr<BlockingState>)>& start)
{
    if (isMainThread()) {
        MuraLogger::warning(QString::fromLatin1(function) + QStringLiteral(" refused on the main thread"));
        return false;
    }
    auto state = std::make_shared<BlockingState>();
    start(state);
    const auto limit = std::chrono::milliseconds(std::max(0, timeoutMs));
    std::unique_lock lock(state->mutex);
    return state->finished.wait_for(lock, limit, [&] { return state->done; });
}

void logFailure(const char* function)
{
    try {
        throw;
    } catch (const std::exception& e) {
        MuraLogger::error(QString::fromLatin1(function) + QStringLiteral(": exception: ")
                          + QString::fromUtf8(e.what()));
    } catch (...) {
        MuraLogger::error(QString::fromLatin1(function) + QStringLiteral(": exception"));
    }
}

} // namespace

bool zqRunBlocking(int timeoutMs, std::function<void()> fn)
{
    return waitBlocking("zqRunBlocking", timeoutMs, [&](std::shared_ptr<BlockingState> state) {
        // A thread of its own: work that overruns must not hold a pool thread others wait for.
        std::thread([fn = std::move(fn), state = std::move(state)] {
            try {
                fn();
            } catch (...) {
                logFailure("zqRunBlocking");
            }
            state->markDone();
        }).detach();
    });
}

bool zqRunBlocking(int timeoutMs, ZQAsyncBlock fn)
{
    return waitBlocking("zqRunBlocking", timeoutMs, [&](std::shared_ptr<BlockingState> state) {
        std::thread([fn = std::move(fn), state] {
            try {
                fn([state] { state->markDone(); });
            } catch (...) {
                logFailure("zqRunBlocking");
                state->markDone();
            }
        }).detach();
    });
}
