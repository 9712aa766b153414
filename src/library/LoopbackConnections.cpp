#include "library/LoopbackConnections.h"

#include "foundation/Executor.h"
#include "foundation/MuraLogger.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBacklog = 128;
constexpr size_t kMaxDrainBytes = 1024 * 1024;
constexpr std::chrono::milliseconds kRetryAfterDescriptorShortage{100};
constexpr std::chrono::milliseconds kMaxDrainTime{1'000};

// After an answer to a request whose rest was never read, the client may still be sending. Closing
// at once would reset the connection and could destroy the answer before the client reads it, so
// the rest is read away first, within limits; the caller closes.
void drainInput(int fd, std::chrono::milliseconds limit)
{
    ::shutdown(fd, SHUT_WR);
    const auto deadline = Clock::now() + limit;
    char sink[16 * 1024];
    size_t drained = 0;
    while (drained < kMaxDrainBytes) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0) {
            drained += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0)
            break;
    }
}

} // namespace

LoopbackConnections::LoopbackConnections(Limits limits, ServeRequest serve)
    : m_limits(limits), m_serve(std::move(serve))
{
    m_limits.maxConnections = std::max(1, m_limits.maxConnections);
    m_limits.requestsPerConnection = std::max(1, m_limits.requestsPerConnection);
}

LoopbackConnections::~LoopbackConnections()
{
    stop();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

int LoopbackConnections::listen()
{
    // Blocking: a thread waits in accept(), which wakes one waiter per connection, and shutting
    // the socket down wakes them all.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, kBacklog) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        ::close(m_listenFd);
        m_listenFd = -1;
        errno = error;
        return -1;
    }
    return ntohs(address.sin_port);
}

void LoopbackConnections::start()
{
    if (m_listenFd < 0 || m_running)
        return;
    m_running = true;
    std::lock_guard lock(m_mutex);
    ++m_accepting;
    startLoop();
}

void LoopbackConnections::startLoop()
{
    ++m_loops;
    Executor::network().start([this] {
        run();
        std::lock_guard lock(m_mutex);
        if (--m_loops == 0)
            m_stopped.notify_all();
    });
}

void LoopbackConnections::run()
{
    bool shortOfDescriptors = false;
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            std::unique_lock lock(m_mutex);
            if (m_stopping) {
                --m_accepting;
                return;
            }
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // Nothing tells when descriptors are free again: try again after a while.
                if (!shortOfDescriptors)
                    MuraLogger::warning(QStringLiteral("#lib Web server cannot accept connections: ")
                                        + QString::fromLocal8Bit(std::strerror(error)));
                shortOfDescriptors = true;
                m_stopped.wait_for(lock, kRetryAfterDescriptorShortage, [this] { return m_stopping; });
            } else if (error != EINTR && error != ECONNABORTED && error != EPROTO && error != EAGAIN) {
                MuraLogger::error(QStringLiteral("#lib Web server stopped accepting: ")
                                  + QString::fromLocal8Bit(std::strerror(error)));
                --m_accepting;
                return;
            }
            continue;
        }
        shortOfDescriptors = false;
        if (const auto connection = admit(fd)) {
            serve(**connection);
            finish(*connection);
            std::lock_guard lock(m_mutex);
            ++m_accepting;
        }
    }
}

std::optional<std::list<LoopbackConnections::Connection>::iterator> LoopbackConnections::admit(int fd)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        ::close(fd);
        return std::nullopt;
    }
    const auto open = std::count_if(m_open.begin(), m_open.end(), [](const Connection& c) { return !c.evicted; });
    if (open >= m_limits.maxConnections) {
        auto longestIdle = m_open.end();
        for (auto it = m_open.begin(); it != m_open.end(); ++it) {
            if (!it->busy && !it->evicted && (longestIdle == m_open.end() || it->idleSince < longestIdle->idleSince))
                longestIdle = it;
        }
        if (longestIdle == m_open.end()) {
            if (!m_refusing)
                MuraLogger::warning(
                    QStringLiteral("#lib Web server refuses connections: %1 requests are in progress").arg(open));
            m_refusing = true;
            ::close(fd);
            return std::nullopt;
        }
        longestIdle->evicted = true;
        ::shutdown(longestIdle->fd, SHUT_RDWR);
    }
    m_refusing = false;

    // Answers go out as soon as they are written, not when the client acknowledges the last part.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // This thread serves the connection; another one takes over waiting for the next, while
    // there may be one more thread (an evicted connection's thread comes back to waiting soon).
    --m_accepting;
    if (m_accepting == 0 && m_loops <= m_limits.maxConnections) {
        ++m_accepting;
        startLoop();
    }
    return m_open.insert(m_open.end(), Connection{fd, false, false, Clock::now()});
}

void LoopbackConnections::serve(Connection& connection)
{
    ConnectionStream stream(connection.fd, m_limits.stream);
    for (int n = 0; n < m_limits.requestsPerConnection; ++n) {
        if (n > 0 && !setBusy(connection, false))
            return;
        if (!stream.waitForRequest(m_limits.idle) || !setBusy(connection, true))
            return;
        stream.beginRequest();
        const bool last = n + 1 == m_limits.requestsPerConnection;
        bool clientClosed = false;
        const bool goesOn = m_serve(stream, last, clientClosed);
        if (stream.hasUnreadInput()) {
            drainInput(connection.fd, std::min(m_limits.stream.request, kMaxDrainTime));
            return;
        }
        if (!goesOn || clientClosed || stream.mustClose())
            return;
    }
}

bool LoopbackConnections::setBusy(Connection& connection, bool busy)
{
    std::lock_guard lock(m_mutex);
    if (connection.evicted || m_stopping)
        return false;
    connection.busy = busy;
    if (!busy)
        connection.idleSince = Clock::now();
    return true;
}

void LoopbackConnections::finish(std::list<Connection>::iterator connection)
{
    int fd = -1;
    {
        // Out of the list before it is closed, so that stop() never shuts down a reused number.
        std::lock_guard lock(m_mutex);
        fd = connection->fd;
        m_open.erase(connection);
    }
    ::close(fd);
}

void LoopbackConnections::stop()
{
    std::lock_guard stopLock(m_stopMutex);
    if (!m_running)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        ::shutdown(m_listenFd, SHUT_RDWR); // wakes every thread waiting in accept()
        for (const Connection& c : m_open)
            ::shutdown(c.fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    {
        // No loop starts another once m_stopping is set.
        const Executor::BlockingWait wait;
        std::unique_lock lock(m_mutex);
        m_stopped.wait(lock, [this] { return m_loops == 0; });
    }
    ::close(m_listenFd);
    m_listenFd = -1;
    m_running = false;
}
