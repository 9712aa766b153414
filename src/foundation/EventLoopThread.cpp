#include "foundation/EventLoopThread.h"

#include "foundation/Executor.h"
#include "foundation/MuraLogger.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>

struct EventLoopThread::Private
{
    QThread thread;
    QObject* context = nullptr; // lives on `thread`
};

EventLoopThread::EventLoopThread(const QString& name) : d(std::make_unique<Private>())
{
    d->thread.setObjectName(name);
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.start();
}

EventLoopThread::~EventLoopThread()
{
    {
        const Executor::BlockingWait wait;
        QMetaObject::invokeMethod(
            d->context, [context = d->context] { delete context; }, Qt::BlockingQueuedConnection);
    }
    d->thread.quit();
    const Executor::BlockingWait wait;
    d->thread.wait();
}

void EventLoopThread::post(std::function<void()> work)
{
    const QString name = d->thread.objectName();
    QMetaObject::invokeMethod(
        d->context,
        // Taken out of the queued call when it runs: the posting thread may let go of the call
        // last, and what the work holds must end on this thread.
        [name, work = std::move(work)]() mutable {
            const std::function<void()> job = std::move(work);
            try {
                job();
            } catch (const std::exception& e) {
                MuraLogger::error(
                    QStringLiteral("Exception in work of thread \"%1\": %2").arg(name, QString::fromUtf8(e.what())));
            } catch (...) {
                MuraLogger::error(QStringLiteral("Exception in work of thread \"%1\"").arg(name));
            }
        },
        Qt::QueuedConnection);
}

QObject* EventLoopThread::context() const
{
    return d->context;
}
