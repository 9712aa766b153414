#include "library/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBufferSize = 16 * 1024;

// Waits for `events` on `fd` until `deadline`; true when the socket is ready (or has failed, which
// the following call then reports).
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true;
    }
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

} // namespace

ConnectionStream::ConnectionStream(int fd, Limits limits)
    : m_fd(fd), m_limits(limits), m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize))
{
}

bool ConnectionStream::waitForRequest(std::chrono::milliseconds idle)
{
    return m_begin < m_end || fill(Clock::now() + idle);
}

void ConnectionStream::beginRequest()
{
    m_deadline = Clock::now() + m_limits.request;
    m_requestBytes = 0;
    m_answerPending = true;
}

bool ConnectionStream::fill(Clock::time_point deadline)
{
    if (m_readFailed)
        return false;
    m_begin = m_end = 0;
    for (;;) {
        const ssize_t n = ::recv(m_fd, m_buffer.get(), kBufferSize, MSG_DONTWAIT);
        if (n > 0) {
            m_end = static_cast<size_t>(n);
            return true;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(m_fd, POLLIN, deadline))
            return false;
    }
}

bool ConnectionStream::is_readable() const
{
    return !m_readFailed;
}

bool ConnectionStream::is_writable() const
{
    return !m_writeFailed;
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    if (m_requestBytes >= m_limits.requestBytes || (m_begin == m_end && !fill(m_deadline))) {
        // What is left of this request is never read: the connection cannot carry another.
        m_readFailed = true;
        return -1;
    }
    const size_t n = std::min({size, m_end - m_begin, m_limits.requestBytes - m_requestBytes});
    std::memcpy(ptr, m_buffer.get() + m_begin, n);
    m_begin += n;
    m_requestBytes += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    if (m_answerPending) {
        // The first write of an answer is its status line and headers (an interim "100 Continue"
        // comes alone and is not the answer).
        const std::string_view head(ptr, size);
        if (head.starts_with("HTTP/1.1 ") && !head.starts_with("HTTP/1.1 100 ")) {
            m_answerPending = false;
            // After a request httplib could not read, where the next one begins is unknown.
            const std::string_view status = head.substr(9, 3);
            m_answerCloses = head.find("\r\nConnection: close\r\n") != std::string_view::npos || status == "400"
                             || status == "413" || status == "414" || status == "431";
        }
    }
    const auto deadline = Clock::now() + m_limits.write;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::send(m_fd, ptr + written, size - written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(m_fd, POLLOUT, deadline)) {
            m_writeFailed = true;
            return -1;
        }
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    if (m_remotePort < 0) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        m_remotePort = 0;
        if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, m_remoteIp, m_remotePort);
    }
    ip = m_remoteIp;
    port = m_remotePort;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}
