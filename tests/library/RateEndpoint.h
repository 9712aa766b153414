#pragma once

#include "support/Gate.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Plays the exchange-rate endpoint on loopback: answers every day with the configured status and
// body and records each query. `hold()` keeps requests waiting until `release()`.
class RateEndpoint
{
public:
    explicit RateEndpoint(std::string body = {}) : m_body(std::move(body))
    {
        m_server.Get("/exchangerate", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_queries.push_back(req.target.substr(req.target.find('?') + 1));
            m_released.wait(lock, [this] { return !m_hold; });
            res.status = m_status;
            res.body = m_body;
            res.set_header("Content-Type", "text/plain");
        });
        // The server's stop() does nothing until its loop runs, and the loop would then never end:
        // the endpoint is handed out only once the loop has begun (the queue is made right after).
        m_server.new_task_queue = [this] {
            m_listening.release();
            return new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
        };
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        m_listening.wait();
    }
    ~RateEndpoint()
    {
        release();
        m_server.stop();
        m_thread.join();
    }
    RateEndpoint(const RateEndpoint&) = delete;
    RateEndpoint& operator=(const RateEndpoint&) = delete;

    int port() const { return m_port; }
    void answer(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_hold = false;
        }
        m_released.notify_all();
    }
    std::vector<std::string> queries()
    {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }
    int requests()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_queries.size());
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::string> m_queries;
    std::string m_body;
    int m_status = 200;
    bool m_hold = false;
    int m_port = -1;
    Gate m_listening;
};

} // namespace testsupport
