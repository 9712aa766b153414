#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

// A long-lived thread of its own that runs a Qt event loop, for objects that must be made, used and
// deleted on one thread (a network manager and its replies). Work reaches it through post(); the
// objects it makes are children of context(), which lives on the thread.
class EventLoopThread
{
public:
    explicit EventLoopThread(const QString& name);
    // Deletes context() and its children on the thread, then ends the thread and waits for it.
    // Not to be destroyed by work running on the thread itself.
    ~EventLoopThread();
    EventLoopThread(const EventLoopThread&) = delete;
    EventLoopThread& operator=(const EventLoopThread&) = delete;

    // Runs `work` on the thread's event loop, in the order posted. An exception it throws is logged.
    void post(std::function<void()> work);
    // The parent for objects of the thread; use it only on the thread.
    QObject* context() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
