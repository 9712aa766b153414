#include "library/MainThreadReads.h"

#include "foundation/MainThread.h"

#include <chrono>

bool MainThreadReads::run(std::function<void()> fn, int timeoutMs)
{
    if (isMainThread()) {
        fn();
        return true;
    }
    auto wait = std::make_shared<Wait>();
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return false;
        m_waits.append(wait);
    }
    zqRunOnMainAsync([wait, fn = std::move(fn)] {
        {
            std::lock_guard lock(wait->mutex);
            if (wait->cancelled)
                return;
        }
        fn();
        std::lock_guard lock(wait->mutex);
        wait->finished = true;
        wait->done.notify_all();
    });
    bool finished = false;
    {
        std::unique_lock lock(wait->mutex);
        wait->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return wait->finished || wait->cancelled; });
        finished = wait->finished;
        if (!finished)
            wait->cancelled = true;
    }
    std::lock_guard lock(m_mutex);
    m_waits.removeOne(wait);
    return finished;
}

void MainThreadReads::cancelAll()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    for (const auto& wait : std::as_const(m_waits)) {
        std::lock_guard waitLock(wait->mutex);
        wait->cancelled = true;
        wait->done.notify_all();
    }
}
