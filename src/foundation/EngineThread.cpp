#include "foundation/EngineThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <pthread.h>
#include <time.h>

// Shared with the thread, which outlives the object when abandoned.
struct EngineThread::State
{
    std::mutex mutex;
    std::condition_variable wake;     // for the thread: a task came, or the end
    std::condition_variable finished; // for the waiters: a task has run, or the waits end
    std::deque<std::function<void()>> tasks;
    bool running = false;
    bool closing = false;
    bool ended = false;
    bool interrupted = false;
    bool abandoned = false;

    void loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !tasks.empty() || closing; });
                if (tasks.empty()) {
                    ended = true;
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
                running = true;
            }
            task();
            // Dropped before the next wait, so that what the task holds goes on this thread.
            task = nullptr;
            std::lock_guard lock(mutex);
            running = false;
        }
    }
};

EngineThread::EngineThread(const std::string& name)
    : m_state(std::make_shared<State>()), m_thread([state = m_state] { state->loop(); })
{
    pthread_setname_np(m_thread.native_handle(), name.substr(0, 15).c_str());
}

EngineThread::~EngineThread()
{
    bool abandoned = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
        abandoned = m_state->abandoned;
    }
    m_state->wake.notify_all();
    // Dropped by one of its own tasks, the thread cannot wait for itself.
    if (abandoned || isCurrent())
        m_thread.detach();
    else
        m_thread.join();
}

void EngineThread::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->ended)
            return;
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

bool EngineThread::runAndWait(std::function<void()> task, std::chrono::milliseconds limit,
                              const std::function<bool()>& waitLonger)
{
    if (isCurrent()) {
        task();
        return true;
    }
    // Set by the task under the state's lock; the task may run after this call has given up.
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->ended || m_state->interrupted)
            return false;
        m_state->tasks.push_back([state = m_state, done, task = std::move(task)] {
            task();
            {
                std::lock_guard lock(state->mutex);
                *done = true;
            }
            state->finished.notify_all();
        });
    }
    m_state->wake.notify_one();
    std::unique_lock lock(m_state->mutex);
    for (;;) {
        if (m_state->finished.wait_for(lock, limit, [&] { return *done || m_state->interrupted; }))
            return *done;
        lock.unlock();
        const bool longer = waitLonger && waitLonger();
        lock.lock();
        if (!longer)
            return *done;
    }
}

void EngineThread::interrupt()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->interrupted = true;
    }
    m_state->finished.notify_all();
}

void EngineThread::abandon()
{
    std::lock_guard lock(m_state->mutex);
    m_state->abandoned = true;
}

bool EngineThread::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

std::chrono::nanoseconds EngineThread::processorTime() const
{
    clockid_t clock{};
    timespec used{};
    if (!m_thread.joinable() || pthread_getcpuclockid(const_cast<std::thread&>(m_thread).native_handle(), &clock) != 0
        || clock_gettime(clock, &used) != 0)
        return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

std::chrono::nanoseconds EngineThread::currentProcessorTime()
{
    timespec used{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0)
        return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

bool EngineThread::isBusy() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running || !m_state->tasks.empty();
}
