#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>

// One client connection of the local HTTP server as httplib reads and writes it: every wait has a
// time limit, one request may send only so many bytes (head and body together, however the body is
// framed), and a buffer keeps bytes that already belong to the next request. The socket is
// non-blocking and stays owned by the caller.
class ConnectionStream : public httplib::Stream
{
public:
    struct Limits
    {
        std::chrono::milliseconds request{10'000}; // to receive a whole request once it has begun
        std::chrono::milliseconds write{10'000};   // for the client to take more of an answer
        size_t requestBytes = 80 * 1024;           // head and body of one request
    };

    ConnectionStream(int fd, Limits limits);

    // Waits up to `idle` for the first byte of the next request. False when the client closed, the
    // connection was shut down or the time passed.
    bool waitForRequest(std::chrono::milliseconds idle);
    // Starts the limits of one request: its time from now on, its bytes from zero.
    void beginRequest();
    // The connection cannot carry another request: a read failed or ran out of time, the request
    // sent more than allowed, or the answer said "Connection: close".
    bool mustClose() const { return m_readFailed || m_writeFailed || m_answerCloses; }
    // The client may still be sending bytes nobody read (a cut-off request).
    bool hasUnreadInput() const { return m_readFailed; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_fd; }

private:
    // Fills the buffer with what the socket has, waiting until `deadline`; false on end or failure.
    bool fill(std::chrono::steady_clock::time_point deadline);

    int m_fd;
    Limits m_limits;
    std::unique_ptr<char[]> m_buffer;
    size_t m_begin = 0; // unread bytes are m_buffer[m_begin, m_end)
    size_t m_end = 0;
    std::chrono::steady_clock::time_point m_deadline;
    mutable std::string m_remoteIp; // asked of the system once
    mutable int m_remotePort = -1;
    size_t m_requestBytes = 0;
    bool m_readFailed = false;
    bool m_writeFailed = false;
    bool m_answerPending = false;
    bool m_answerCloses = false;
};
