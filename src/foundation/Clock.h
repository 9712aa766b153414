#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Time for code that waits: debouncers and the sync triggers ask it for the time and for delayed
// runs, so that tests can advance a clock of their own instead of waiting.
class Clock
{
public:
    using Callback = std::function<void()>;

    virtual ~Clock() = default;

    // Monotonic time since some fixed point.
    virtual std::chrono::milliseconds now() const = 0;
    // Runs `callback` once, `delay` from now. Callable from any thread; the callback of the system
    // clock runs on the main thread.
    virtual void runAfter(std::chrono::milliseconds delay, Callback callback) = 0;

    // The real clock: single-shot timers of the main loop.
    static std::shared_ptr<Clock> system();
};
