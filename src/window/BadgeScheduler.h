#pragma once

#include <functional>

// When the badges of the tree are counted: a change marks them stale, and the next tick of the
// window's timer starts one count. A count in flight is never cancelled by a tick, so that in a
// library whose count takes longer than a tick the badges still arrive; a change during the count
// is picked up by the tick after it ends.
class BadgeScheduler
{
public:
    // `start` begins a count (off the main thread) and must call finished() once it has ended.
    explicit BadgeScheduler(std::function<void()> start) : m_start(std::move(start)) {}

    void markStale() { m_stale = true; }
    // True when the tick started a count.
    bool tick();
    void finished() { m_inFlight = false; }
    // After stop() no tick starts a count.
    void stop() { m_stopped = true; }

    bool isStale() const { return m_stale; }
    bool isCounting() const { return m_inFlight; }

private:
    std::function<void()> m_start;
    bool m_stale = false;
    bool m_inFlight = false;
    bool m_stopped = false;
};
