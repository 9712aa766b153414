#pragma once

#include "foundation/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

// Runs an action at most once per interval: the first request runs it at once, the requests that
// come within the interval after a run fold into one run at its end (with the action asked for
// last). For work that is asked for after every change and whose answer only has to stay current,
// such as counting a library's documents after each save of an import. Used on one thread, the
// one the clock runs its callbacks on (the main thread for the system clock).
class Throttle
{
public:
    using Action = std::function<void()>;

    // `clock` null: the system clock.
    explicit Throttle(std::chrono::milliseconds interval, std::shared_ptr<Clock> clock = {});
    // A run still waiting for the end of the interval is dropped.
    ~Throttle();
    Throttle(const Throttle&) = delete;
    Throttle& operator=(const Throttle&) = delete;

    void request(Action action);
    // Runs the action waiting for the end of the interval now, when one waits (the work it stands
    // for has come to an end). The interval goes on: a request after it still waits for its end.
    void flush();

private:
    struct State
    {
        bool inInterval = false;
        Action waiting; // asked for during the interval
    };

    void startInterval();

    std::chrono::milliseconds m_interval;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
