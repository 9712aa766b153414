#pragma once

#include <future>
#include <memory>
#include <tuple>
#include <utility>

// Makes a fresh script host on a thread of its own, so that starting the engine and evaluating the
// script overlap with whatever the caller does meanwhile (reading the document the script is to
// see). The host is the caller's alone once taken: the making thread never touches it again, and
// it is dropped on the caller's thread. A host not taken is waited for and dropped with this
// object (the future of the making thread waits when it is destroyed).
template <typename Host>
class HostStartedAhead
{
public:
    template <typename... Arguments>
    explicit HostStartedAhead(Arguments... arguments)
        : m_host(std::async(std::launch::async, [made = std::make_tuple(std::move(arguments)...)]() mutable {
              return std::apply([](auto&&... values) { return std::make_unique<Host>(std::move(values)...); },
                                std::move(made));
          }))
    {
    }
    HostStartedAhead(const HostStartedAhead&) = delete;
    HostStartedAhead& operator=(const HostStartedAhead&) = delete;

    // Waits until the host is made; the first call only.
    std::unique_ptr<Host> take() { return m_host.get(); }

private:
    std::future<std::unique_ptr<Host>> m_host;
};
