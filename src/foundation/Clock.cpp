#include "foundation/Clock.h"

#include "foundation/MainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

class SystemClock : public Clock
{
public:
    SystemClock() { m_start.start(); }

    std::chrono::milliseconds now() const override { return std::chrono::milliseconds(m_start.elapsed()); }

    void runAfter(std::chrono::milliseconds delay, Callback callback) override
    {
        const QDeadlineTimer deadline(std::max<qint64>(0, delay.count()), Qt::PreciseTimer);
        auto arm = [deadline, callback = std::move(callback)]() mutable {
            QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
                               Qt::PreciseTimer, QCoreApplication::instance(), std::move(callback));
        };
        // Timers belong to the main loop; from elsewhere the timer is armed there, for the time
        // that is left.
        if (isMainThread())
            arm();
        else
            zqRunOnMainAsync(std::move(arm));
    }

private:
    QElapsedTimer m_start;
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    // Holds no state of its own: one instance serves every user.
    static const std::shared_ptr<Clock> instance = std::make_shared<SystemClock>();
    return instance;
}
