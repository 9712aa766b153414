#pragma once

#include <condition_variable>
#include <mutex>

class OperationQueue;

// One unit of work for an OperationQueue. Subclasses put the work in main(); the queue calls it
// once, unless the operation was cancelled before it started.
class Operation
{
public:
    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Marks the operation cancelled. One that has not started yet will not run; a running one can
    // poll isCancelled() and stop early.
    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;

    // Blocks until the operation has run or was dropped by its queue.
    void waitUntilFinished() const;

protected:
    virtual void main() = 0;

private:
    friend class OperationQueue;
    // Runs main() (unless cancelled) and marks the operation finished, whatever main() does.
    void start();
    void markFinished();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finishedChanged;
    bool m_cancelled = false;
    bool m_executing = false;
    bool m_finished = false;
};
