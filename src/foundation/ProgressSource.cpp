#include "foundation/ProgressSource.h"

#include "foundation/ProgressWait.h"

void ProgressSource::watch(const std::shared_ptr<ProgressWait>& wait)
{
    if (!wait)
        return;
    std::lock_guard lock(m_mutex);
    m_waits.removeIf([](const std::weak_ptr<ProgressWait>& watched) { return watched.expired(); });
    m_waits.append(wait);
}

void ProgressSource::moved()
{
    QList<std::shared_ptr<ProgressWait>> live;
    {
        std::lock_guard lock(m_mutex);
        m_waits.removeIf([&](const std::weak_ptr<ProgressWait>& watched) {
            auto wait = watched.lock();
            if (wait)
                live.append(std::move(wait));
            return !wait;
        });
    }
    // Outside the lock: a wait's own lock is never taken under this one.
    for (const auto& wait : live)
        wait->progressed();
    // Counted once the waits have heard of it: whoever sees the count sees them moved on.
    ++m_moves;
}
