#pragma once

#include "foundation/Executor.h"

#include <QString>

#include <functional>
#include <memory>

class Operation;

// Runs operations on the threads of a shared pool (the store's unless another is given), at most
// `maxConcurrentOperationCount` at a time, in the order they were added. A queue of width 1 is
// serial: one operation at a time, in order. A queue holds no thread of its own.
//
// A thread that waits in addOperationAndWait() lends the queues it is running to the waited-for
// work: when that work calls addOperationAndWait() on one of them again, it runs inline instead of
// deadlocking (a private store context asking its waiting parent, or itself, for work).
class OperationQueue
{
public:
    explicit OperationQueue(const QString& name = QString(), int maxConcurrentOperationCount = 1,
                            Executor& executor = Executor::store());
    // Waits for the operations still queued and running; those of a suspended queue are dropped.
    // Destroyed on the main thread, its operations must not wait for the main thread.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The serial queue of the main thread's event loop.
    static OperationQueue* mainQueue();
    // The queue whose operation the calling thread is running (the innermost one when waits are
    // nested); the main queue on the main thread otherwise; nullptr on any other thread.
    static OperationQueue* currentQueue();

    QString name() const;
    bool isMainQueue() const;

    void addOperation(std::function<void()> block);
    void addOperation(std::shared_ptr<Operation> operation);
    // Runs `block` on this queue and returns when it has finished; runs it inline when called from
    // this queue. An exception thrown by `block` is passed on to the caller.
    void addOperationAndWait(const std::function<void()>& block);

    // A suspended queue starts no further operations; running ones go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;

    // Drops the operations not yet started (they count as finished) and marks the running ones
    // cancelled.
    void cancelAllOperations();
    // Blocks until no operation is queued or running. Called from this queue itself it would never
    // return, so that is logged and refused.
    void waitUntilAllOperationsAreFinished();

    // Operations queued or running.
    int operationCount() const;

    int maxConcurrentOperationCount() const;
    // 0 or less means as many as the machine has cores.
    void setMaxConcurrentOperationCount(int count);

    bool isCurrentQueue() const;

private:
    struct MainTag
    {
    };
    explicit OperationQueue(MainTag);

    struct Private;
    std::unique_ptr<Private> d;
};
