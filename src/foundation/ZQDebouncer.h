#pragma once

#include "foundation/Clock.h"

#include <functional>
#include <memory>

// Collapses bursts of requests into one run on the main thread (on the clock's thread, for a clock
// of a test): the last requested action runs once `interval` seconds have passed without a
// further request. A request made while an action
// runs is run one interval after that run has ended. May be used from any thread; the lock is held
// only for the bookkeeping, so an action may request again.
class ZQDebouncer
{
public:
    using Action = std::function<void()>;

    // `clock` null: the system clock.
    explicit ZQDebouncer(double intervalSeconds, std::shared_ptr<Clock> clock = {});
    // Cancels the pending run.
    ~ZQDebouncer();
    ZQDebouncer(const ZQDebouncer&) = delete;
    ZQDebouncer& operator=(const ZQDebouncer&) = delete;

    // Stores `action` in place of the one waiting and restarts the quiet interval.
    void debounce(Action action);
    // Runs the stored action now, on the calling thread; nothing when none is stored.
    void runPending();
    // Drops the pending run and the stored action; the debouncer stays usable.
    void cancel();
    // Stops the debouncer for good: the pending run and stored action are dropped and later
    // requests are ignored.
    void dispose();

    double interval() const;
    bool isDisposed() const;
    bool isRunning() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
