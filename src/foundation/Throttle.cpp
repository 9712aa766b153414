/*
 * Runs the first request at once and keeps only the last one of an interval for its end. A
 * callback from the clock closes the interval, and opens the next one only if an action is waiting
 * to run.
 */
#include "foundation/Throttle.h"

Throttle::Throttle(std::chrono::milliseconds interval, std::shared_ptr<Clock> clock)
    : m_interval(interval), m_clock(clock ? std::move(clock) : Clock::system())
{
}

Throttle::~Throttle() = default;

void Throttle::request(Action action)
{
    if (m_state->inInterval) {
        m_state->waiting = std::move(action);
        return;
    }
    // The interval opens before the action runs, so a request made inside the action waits instead
    // of recursing.
    startInterval();
    if (action)
        action();
}

void Throttle::flush()
{
    if (!m_state->waiting)
        return;
    Action action = std::move(m_state->waiting);
    m_state->waiting = nullptr;
    action();
}

void Throttle::startInterval()
{
    m_state->inInterval = true;
    std::weak_ptr<State> weak = m_state;
    // The clock may call back after the throttle is gone: the state tells.
    m_clock->runAfter(m_interval, [this, weak] {
        const auto state = weak.lock();
        if (!state)
            return;
        state->inInterval = false;
        if (!state->waiting)
            return;
        Action action = std::move(state->waiting);
        state->waiting = nullptr;
        startInterval();
        action();
    });
}
