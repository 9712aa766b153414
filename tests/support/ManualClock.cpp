#include "support/ManualClock.h"

#include <algorithm>

namespace testsupport {

std::chrono::milliseconds ManualClock::now() const
{
    std::lock_guard guard(m_lock);
    return m_now;
}

void ManualClock::runAfter(std::chrono::milliseconds delay, Callback callback)
{
    std::lock_guard guard(m_lock);
    m_timers.append({m_now + std::max(delay, std::chrono::milliseconds(0)), m_nextOrder++, std::move(callback)});
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    std::chrono::milliseconds target;
    {
        std::lock_guard guard(m_lock);
        target = m_now + step;
    }
    for (;;) {
        Callback callback;
        {
            std::lock_guard guard(m_lock);
            const auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == m_timers.end() || next->due > target) {
                // A callback may have advanced the clock past the target itself.
                m_now = std::max(m_now, target);
                return;
            }
            m_now = std::max(m_now, next->due);
            callback = std::move(next->callback);
            m_timers.erase(next);
        }
        // Without the lock: the callback may schedule again.
        callback();
    }
}

int ManualClock::scheduledCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_timers.size());
}

} // namespace testsupport
