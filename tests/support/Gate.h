#pragma once

#include <condition_variable>
#include <mutex>

namespace testsupport {

// A one-shot gate: work on another thread waits behind it until the test opens it.
class Gate
{
public:
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace testsupport
