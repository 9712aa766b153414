#pragma once

#include "import/LocalDestinations.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QThread;
class QTcpServer;

// The proxy through which the web engine reaches the network: every connection a page makes (its
// own address, each sub-resource, each redirect target, http and https alike) comes here first.
// The host's name is looked up once and the connection goes to the address that was checked, so a
// name that resolves to this computer or its network (an /etc/hosts entry, a rebinding name server)
// is refused as an address written in the page would be (LocalDestinations), while the user's
// allowed hosts are reached. It runs on a thread of its own for the life of the process; the web
// engine takes its address from its command line, so `install` must run before the engine starts.
class WebTrafficGuard
{
public:
    // The guard of this process, listening once installed.
    static WebTrafficGuard& shared();

    // Starts the proxy and points the web engine at it (QTWEBENGINE_CHROMIUM_FLAGS). Idempotent;
    // false when it cannot listen. Main thread, before the first web engine profile is made.
    bool install();
    bool isInstalled() const { return m_port != 0; }

    void setDestinations(const LocalDestinations& destinations);
    LocalDestinations destinations() const;

    // Connections refused so far (for the log and for tests).
    int refusedConnections() const { return m_refused.load(); }
    void noteRefused() { ++m_refused; }

private:
    WebTrafficGuard() = default;

    mutable std::mutex m_mutex;
    LocalDestinations m_destinations;
    std::atomic<int> m_refused{0};
    QThread* m_thread = nullptr;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};
