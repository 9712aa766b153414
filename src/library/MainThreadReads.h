#pragma once

#include <QList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Work that a server thread hands to the main thread and waits for, with a limit, and that the
// library can release at once when it closes: closing stops the server from the main thread and
// waits for its requests, so a request must never wait for the main thread without end.
class MainThreadReads
{
public:
    MainThreadReads() = default;
    MainThreadReads(const MainThreadReads&) = delete;
    MainThreadReads& operator=(const MainThreadReads&) = delete;

    // Runs `fn` on the main thread (at once when called there) and waits for it. False when the
    // limit passed or cancelAll() came first; `fn` may then still run later, so it must only touch
    // what it owns or holds shared.
    [[nodiscard]] bool run(std::function<void()> fn, int timeoutMs = 10'000);
    // Releases every waiting run() and refuses new ones.
    void cancelAll();

private:
    struct Wait
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool cancelled = false;
    };

    std::mutex m_mutex;
    QList<std::shared_ptr<Wait>> m_waits;
    bool m_cancelled = false;
};
