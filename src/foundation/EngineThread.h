#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// A long-lived thread of its own that runs the tasks handed to it one after another, in the order
// they came. Made for an engine that must be entered from one thread only and keeps state per
// thread: that state is made once for the thread, not once per job.
//
// A caller may wait for a task with a time limit. A thread whose task overruns can be abandoned:
// it then runs what it was given and ends on its own, and nobody waits for it, so a task that never
// ends holds that thread alone.
class EngineThread
{
public:
    // `name` shows in the system's thread lists (the first 15 bytes).
    explicit EngineThread(const std::string& name);
    // Runs what was handed over and joins the thread; an abandoned thread is not waited for.
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Queues the task behind those handed over before it. Once the thread has ended, tasks are
    // dropped unrun.
    void post(std::function<void()> task);
    // Queues the task and waits until it has run, `limit` has passed or the waits are interrupted;
    // true when the task ran to its end. Each time the limit passes, `waitLonger` (when given) may
    // ask for another `limit` of waiting. On the thread itself the task runs at once.
    bool runAndWait(std::function<void()> task, std::chrono::milliseconds limit,
                    const std::function<bool()>& waitLonger = {});
    // Ends every wait of runAndWait at once, and makes later ones return at once, unfinished.
    void interrupt();
    // Leaves the thread to itself: it runs what it was given, ends, and is not joined.
    void abandon();

    bool isCurrent() const;
    // The processor time the thread has used so far (zero once it has been let go), and that of
    // the calling thread.
    std::chrono::nanoseconds processorTime() const;
    static std::chrono::nanoseconds currentProcessorTime();
    // True while a task runs or waits to run.
    bool isBusy() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
