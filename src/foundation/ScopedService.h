#pragma once

#include "foundation/ServiceSlot.h"

#include <memory>

// Registers a service for the lifetime of the guard and restores the previous one afterwards
// (tests).
template <class T>
class ScopedService
{
public:
    explicit ScopedService(std::shared_ptr<T> service) : m_previous(ServiceSlot<T>::set(std::move(service))) {}
    ~ScopedService() { ServiceSlot<T>::set(std::move(m_previous)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    std::shared_ptr<T> m_previous;
};
