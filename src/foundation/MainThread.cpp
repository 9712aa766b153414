#include "foundation/MainThread.h"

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

void zqRunOnMainSync(const std::function<void()>& fn)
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
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        MuraLogger::error(QStringLiteral("zqRunOnMainAsync: no application object, the work is dropped"));
        return;
    }
    QMetaObject::invokeMethod(
        app,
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

void mainthread_detail::reportNotOnMainThread(const char* function)
{
    XLogAssert(false, QString::fromLatin1(function) + QStringLiteral(" called off the main thread"));
}
