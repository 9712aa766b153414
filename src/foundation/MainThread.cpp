#include "foundation/MainThread.h"

#include "foundation/Executor.h"
#include "foundation/MuraLogger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
    // The calling thread holds the queued call until just after posting it, and may let go of it
    // last: the work is taken out of the call when it runs, so that what it holds ends with it on
    // the receiver's thread.
    QMetaObject::invokeMethod(
        const_cast<QObject*>(receiver),
        [fn = std::move(fn)]() mutable {
            const std::function<void()> work = std::move(fn);
            try {
                work();
            } catch (const std::exception& e) {
                MuraLogger::error(QStringLiteral("Exception in main-thread work: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                MuraLogger::error(QStringLiteral("Exception in main-thread work"));
            }
        },
        Qt::QueuedConnection);
}
