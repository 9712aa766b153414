#include "foundation/Operation.h"

#include "foundation/Executor.h"

void Operation::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
}

bool Operation::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool Operation::isExecuting() const
{
    std::lock_guard lock(m_mutex);
    return m_executing;
}

bool Operation::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

void Operation::waitUntilFinished() const
{
    const Executor::BlockingWait wait;
    std::unique_lock lock(m_mutex);
    m_finishedChanged.wait(lock, [this] { return m_finished; });
}

void Operation::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled || m_finished) {
            m_finished = true;
            m_finishedChanged.notify_all();
            return;
        }
        m_executing = true;
    }
    struct FinishOnExit
    {
        Operation* op;
        ~FinishOnExit() { op->markFinished(); }
    } finish{this};
    main();
}

void Operation::markFinished()
{
    std::lock_guard lock(m_mutex);
    m_executing = false;
    m_finished = true;
    m_finishedChanged.notify_all();
}
