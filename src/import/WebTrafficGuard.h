#pragma once

#include "import/LocalDestinations.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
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
// A download makes a guard of its own (`listen`) on its thread, so that it too connects only to
// the addresses that were checked.
class WebTrafficGuard
{
public:
    // Answers the addresses of a host name; empty: the name is not known. Without one, the
    // system's name lookup is asked.
    using Resolver = std::function<QList<QHostAddress>(const QString& host)>;

    // The guard of this process, listening once installed.
    static WebTrafficGuard& shared();

    // A guard of the caller's own, served by the event loop of the thread that calls `listen`
    // and destroyed there.
    explicit WebTrafficGuard(const LocalDestinations& destinations, Resolver resolver = {});
    ~WebTrafficGuard();
    WebTrafficGuard(const WebTrafficGuard&) = delete;
    WebTrafficGuard& operator=(const WebTrafficGuard&) = delete;

    // Listens on this computer's loopback address, on the calling thread; false when it cannot.
    bool listen();
    quint16 port() const { return m_port; }

    // Starts the proxy and points the web engine at it (QTWEBENGINE_CHROMIUM_FLAGS). Idempotent;
    // false when it cannot listen. Main thread, before the first web engine profile is made.
    bool install();
    bool isInstalled() const { return m_port != 0; }

    void setDestinations(const LocalDestinations& destinations);
    LocalDestinations destinations() const;

    // Connections refused so far (for the log and for tests).
    int refusedConnections() const { return m_refused.load(); }
    void noteRefused() { ++m_refused; }

    // Why the last connection that went nowhere did ("Host x not found", the socket's error), so
    // that a download can say so rather than name the proxy's answer; empty when none failed.
    QString lastFailure() const;
    void noteFailure(const QString& why);

    const Resolver& resolver() const { return m_resolver; }

private:
    WebTrafficGuard() = default;
    void serve(QTcpServer* server);

    mutable std::mutex m_mutex;
    LocalDestinations m_destinations;
    QString m_lastFailure;
    Resolver m_resolver;
    std::atomic<int> m_refused{0};
    QThread* m_thread = nullptr;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};
