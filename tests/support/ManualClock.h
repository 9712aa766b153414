#pragma once

#include "foundation/Clock.h"

#include <QList>

#include <mutex>

namespace testsupport {

// A clock that stands still until the test advances it; delayed runs happen inside advance(), on
// the test's thread, in the order they fall due.
class ManualClock : public Clock
{
public:
    std::chrono::milliseconds now() const override;
    void runAfter(std::chrono::milliseconds delay, Callback callback) override;

    // Moves the time on by `step`, running every callback that falls due meanwhile, also those
    // that the callbacks themselves schedule.
    void advance(std::chrono::milliseconds step);
    // Callbacks scheduled and not yet run (cancelled debouncer runs included: they run and do
    // nothing).
    int scheduledCount() const;

private:
    struct Timer
    {
        std::chrono::milliseconds due;
        quint64 order;
        Callback callback;
    };

    mutable std::mutex m_lock;
    std::chrono::milliseconds m_now{0};
    quint64 m_nextOrder = 0;
    QList<Timer> m_timers;
};

} // namespace testsupport
