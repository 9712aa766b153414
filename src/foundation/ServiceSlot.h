#pragma once

#include <memory>
#include <mutex>

// The one way a lower layer reaches a service that a higher layer implements: the higher layer
// registers its implementation of interface T once at start-up (the library layer's
// registerServices()), callers read it from any thread and cope with there being none. Tests swap
// one for their own with ScopedService, which puts the previous one back.
template <class T>
class ServiceSlot
{
public:
    static std::shared_ptr<T> get()
    {
        State& slot = state();
        std::lock_guard lock(slot.mutex);
        return slot.service;
    }

    // Registers `service` (nullptr: none) and returns the one it replaces.
    static std::shared_ptr<T> set(std::shared_ptr<T> service)
    {
        State& slot = state();
        std::lock_guard lock(slot.mutex);
        std::swap(slot.service, service);
        return service;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::shared_ptr<T> service;
    };
    static State& state()
    {
        static State instance;
        return instance;
    }
};
