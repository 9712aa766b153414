#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class Clock;

// Waits for work that says when it moves on. The wait ends when the work is done, or when it has
// not moved for `stallLimit`: work that moves slowly on a loaded machine is waited for however
// long it takes in all, work that stands still is given up after the limit. Shared between the
// waiting thread and the work, which may outlive the wait.
class ProgressWait
{
public:
    // `clock` null: the system's. The stall is measured from the moment of creation.
    static std::shared_ptr<ProgressWait> create(std::chrono::milliseconds stallLimit,
                                                std::shared_ptr<Clock> clock = {});

    // The work moved on (any thread).
    void progressed();
    // The work is done (any thread); later calls do nothing.
    void finish();
    // Blocks the calling thread until the work is done (true) or has stood still for the limit
    // (false). A thread of a pool lends its place meanwhile.
    [[nodiscard]] bool wait();

    std::chrono::milliseconds stallLimit() const { return m_stallLimit; }

private:
    ProgressWait(std::chrono::milliseconds stallLimit, std::shared_ptr<Clock> clock);

    const std::chrono::milliseconds m_stallLimit;
    const std::shared_ptr<Clock> m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::milliseconds m_lastProgress;
    bool m_done = false;
};
