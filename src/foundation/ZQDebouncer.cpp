#include "foundation/ZQDebouncer.h"

#include "foundation/MuraLogger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

struct ZQDebouncer::State
{
    State(double seconds, std::shared_ptr<Clock> timeSource) : interval(seconds), clock(std::move(timeSource)) {}

    const double interval;
    const std::shared_ptr<Clock> clock;
    mutable std::mutex lock;
    bool isDisposed = false;
    bool isRunning = false;
    std::optional<Action> lastAction;
    // The pending delayed run, by number; 0 is none. A timer whose number is no longer the
    // pending one has been cancelled and does nothing when it fires.
    quint64 task = 0;
    quint64 lastTask = 0;

    int intervalMs() const { return std::max(0, static_cast<int>(std::lround(interval * 1000.0))); }

    // With the lock held: replaces the pending run by a new one, `interval` from now.
    void startDelayedRun(const std::shared_ptr<State>& self)
    {
        task = ++lastTask;
        const quint64 number = task;
        std::weak_ptr<State> weak = self;
        clock->runAfter(std::chrono::milliseconds(intervalMs()), [weak, number] { fire(weak, number); });
    }

    static void fire(const std::weak_ptr<State>& weak, quint64 number)
    {
        const std::shared_ptr<State> self = weak.lock();
        if (!self)
            return; // the debouncer is gone
        {
            std::lock_guard guard(self->lock);
            if (self->task != number)
                return; // cancelled
            self->task = 0;
        }
        try {
            runPending(self);
        } catch (const std::exception& e) {
            MuraLogger::error(QStringLiteral("ZQDebouncer: exception in action: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            MuraLogger::error(QStringLiteral("ZQDebouncer: exception in action"));
        }
    }

    static void runPending(const std::shared_ptr<State>& self)
    {
        Action action;
        {
            std::lock_guard guard(self->lock);
            if (self->isDisposed || !self->lastAction)
                return;
            action = std::move(*self->lastAction);
            self->lastAction.reset();
            self->isRunning = true;
        }
        // Also when the action throws: the run ends and what arrived meanwhile is scheduled.
        struct EndRun
        {
            const std::shared_ptr<State>& self;
            ~EndRun()
            {
                std::lock_guard guard(self->lock);
                self->isRunning = false;
                if (self->lastAction && !self->isDisposed)
                    self->startDelayedRun(self);
            }
        } endRun{self};
        if (action)
            action();
    }
};

ZQDebouncer::ZQDebouncer(double intervalSeconds, std::shared_ptr<Clock> clock)
    : m_state(std::make_shared<State>(intervalSeconds, clock ? std::move(clock) : Clock::system()))
{
}

ZQDebouncer::~ZQDebouncer()
{
    // A run in progress keeps the state alive until it ends; nothing is scheduled after it.
    std::lock_guard guard(m_state->lock);
    m_state->isDisposed = true;
    m_state->task = 0;
    m_state->lastAction.reset();
}

void ZQDebouncer::debounce(Action action)
{
    std::lock_guard guard(m_state->lock);
    if (m_state->isDisposed)
        return;
    m_state->lastAction = std::move(action);
    m_state->task = 0;
    // While an action runs, its end schedules the next run.
    if (!m_state->isRunning)
        m_state->startDelayedRun(m_state);
}

void ZQDebouncer::runPending()
{
    State::runPending(m_state);
}

void ZQDebouncer::cancel()
{
    std::lock_guard guard(m_state->lock);
    m_state->task = 0;
    m_state->lastAction.reset();
}

void ZQDebouncer::dispose()
{
    std::lock_guard guard(m_state->lock);
    m_state->isDisposed = true;
    m_state->task = 0;
    m_state->lastAction.reset();
}

double ZQDebouncer::interval() const
{
    return m_state->interval;
}

bool ZQDebouncer::isDisposed() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->isDisposed;
}

bool ZQDebouncer::isRunning() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->isRunning;
}
