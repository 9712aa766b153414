#include "foundation/ProgressWait.h"

#include "foundation/Clock.h"
#include "foundation/Executor.h"

#include <algorithm>

std::shared_ptr<ProgressWait> ProgressWait::create(std::chrono::milliseconds stallLimit, std::shared_ptr<Clock> clock)
{
    return std::shared_ptr<ProgressWait>(new ProgressWait(stallLimit, clock ? std::move(clock) : Clock::system()));
}

ProgressWait::ProgressWait(std::chrono::milliseconds stallLimit, std::shared_ptr<Clock> clock)
    : m_stallLimit(std::max(stallLimit, std::chrono::milliseconds(0))),
      m_clock(std::move(clock)),
      m_lastProgress(m_clock->now())
{
}

void ProgressWait::progressed()
{
    {
        std::lock_guard lock(m_mutex);
        m_lastProgress = std::max(m_lastProgress, m_clock->now());
    }
    m_changed.notify_all();
}

void ProgressWait::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

bool ProgressWait::wait()
{
    // The time of an injected clock (a test's) moves apart from the system's: it is looked at
    // again and again instead.
    const bool systemTime = m_clock == Clock::system();
    const Executor::BlockingWait lending;
    std::unique_lock lock(m_mutex);
    while (!m_done) {
        // The clock is read under the lock: a progress reported before a later time is seen with it.
        const auto stalled = m_clock->now() - m_lastProgress;
        if (stalled >= m_stallLimit)
            return false;
        const auto left = m_stallLimit - stalled;
        m_changed.wait_for(lock, systemTime ? left : std::min(left, std::chrono::milliseconds(20)));
    }
    return true;
}
