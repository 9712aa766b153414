/*
 * Reads and writes one socket with deadlines in place of blocking calls. A request goes through
 * waitForRequest(), beginRequest(), then readHead() and the body reads, which share one buffer,
 * one deadline and one byte count. Bytes received past the head stay in the buffer for the body or
 * the next request. Failures are kept in flags that mustClose() reports.
 */
#include "library/ConnectionStream.h"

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
        // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as expired. Each poll is
        // capped at a minute, which keeps the cast to int in range; the loop then measures the
        // remaining time again.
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

} // namespace

ConnectionStream::ConnectionStream(int fd, Limits limits)
    : m_fd(fd), m_limits(limits), m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize))
{
}

bool ConnectionStream::waitForRequest(std::chrono::milliseconds idle)
{
    // Bytes left over from the previous read may already begin the next request, so the socket is
    // asked only when the buffer is empty.
    return m_begin < m_end || fill(Clock::now() + idle);
}

void ConnectionStream::beginRequest()
{
    m_deadline = Clock::now() + m_limits.request;
    m_requestBytes = 0;
}

bool ConnectionStream::fill(Clock::time_point deadline)
{
    if (m_readFailed)
        return false;
    // Discards the buffer's content, so callers must come here only once every byte in it is
    // consumed.
    m_begin = m_end = 0;
    for (;;) {
        // Receives before it waits, so data that has already arrived is taken even when the
        // deadline has passed.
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

bool ConnectionStream::readHead(std::string& head, size_t maxBytes)
{
    static constexpr std::string_view kEnd = "\r\n\r\n";
    head.clear();
    for (;;) {
        if (m_begin == m_end && (m_requestBytes >= m_limits.requestBytes || !fill(m_deadline))) {
            m_readFailed = true;
            return false;
        }
        // The end may straddle what was read before and what is in the buffer now.
        const size_t kept = head.size();
        const size_t available = std::min(m_end - m_begin, m_limits.requestBytes - m_requestBytes);
        head.append(m_buffer.get() + m_begin, available);
        // Up to three bytes of the end may already be in `head`. With 10 bytes kept the search
        // starts at 7; an end found at 8 takes 8 + 4 - 10 = 2 bytes from the buffer.
        const size_t from = kept < kEnd.size() ? 0 : kept - (kEnd.size() - 1);
        const size_t at = head.find(kEnd, from);
        const size_t taken = at == std::string::npos ? available : at + kEnd.size() - kept;
        m_begin += taken;
        m_requestBytes += taken;
        if (at != std::string::npos) {
            head.resize(at + kEnd.size());
            // A complete head that is too long is consumed to its end, so the stream is not marked
            // as failed here.
            return head.size() <= maxBytes;
        }
        if (head.size() > maxBytes) {
            m_readFailed = true; // the rest of the head is never read
            return false;
        }
    }
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    if (m_requestBytes >= m_limits.requestBytes || (m_begin == m_end && !fill(m_deadline))) {
        // What is left of this request is never read: the connection cannot carry another.
        m_readFailed = true;
        return -1;
    }
    // May return less than asked: for 5000 bytes with 3000 buffered and 1000 left of the request's
    // allowance it returns 1000, and the next call fails.
    const size_t n = std::min({size, m_end - m_begin, m_limits.requestBytes - m_requestBytes});
    std::memcpy(ptr, m_buffer.get() + m_begin, n);
    m_begin += n;
    m_requestBytes += n;
    return static_cast<ssize_t>(n);
}

bool ConnectionStream::readExactly(char* ptr, size_t size)
{
    while (size > 0) {
        const ssize_t n = read(ptr, size);
        // Bytes read before the failure stay in the caller's memory and are not put back.
        if (n <= 0)
            return false;
        ptr += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ConnectionStream::write(std::string_view bytes, bool more)
{
    // One deadline covers the whole call; partial sends do not extend it.
    const auto deadline = Clock::now() + m_limits.write;
    if (m_writeFailed)
        return false;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
    // would end the process by default.
    const int flags = MSG_DONTWAIT | MSG_NOSIGNAL | (more ? MSG_MORE : 0);
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + written, bytes.size() - written, flags);
        if (n >= 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(m_fd, POLLOUT, deadline)) {
            m_writeFailed = true;
            return false;
        }
    }
    return true;
}
