#pragma once

#include <memory>
#include <mutex>

// Holds the one implementation of an interface that a higher layer registers, readable from any thread.
template <class T>
class ServiceSlot
{
public:
    // The process-wide slot of interface T.
    static ServiceSlot& shared()
    {
        static ServiceSlot instance;
        return instance;
    }

    void set(std::shared_ptr<T> service)
    {
        std::lock_guard lock(m_mutex);
        m_service = std::move(service);
    }
    std::shared_ptr<T> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_service;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<T> m_service;
};
