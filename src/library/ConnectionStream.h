#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// One client connection of the local HTTP server: every wait has a time limit, one request may send
// only so many bytes (head and body together, however the body is framed), and a buffer keeps bytes
// that already belong to the next request. The socket is non-blocking and stays owned by the caller.
class ConnectionStream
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
    // sent more than allowed, a write failed, or the answer closes the connection.
    bool mustClose() const { return m_readFailed || m_writeFailed || m_answerCloses; }
    // The client may still be sending bytes nobody read (a cut-off request).
    bool hasUnreadInput() const { return m_readFailed; }
    // The answer being written ends the connection.
    void closeAfterAnswer() { m_answerCloses = true; }
    // The rest of the request is left unread, so the connection cannot go on.
    void abandonRequest() { m_readFailed = true; }

    // Reads the request's head up to and with the empty line that ends it into `head`. False when
    // it is longer than `maxBytes`, or the reading failed (then the connection cannot go on).
    bool readHead(std::string& head, size_t maxBytes);
    // Reads up to `size` bytes of the request; 0 or less when nothing more can be read.
    ssize_t read(char* ptr, size_t size);
    // Reads exactly `size` bytes; false when they cannot be read.
    bool readExactly(char* ptr, size_t size);
    // Writes all of `bytes`, waiting for the client within the write limit; `more`: the next write
    // follows at once (the two may go out in one packet). False when the client does not take them.
    bool write(std::string_view bytes, bool more = false);

private:
    // Fills the buffer with what the socket has, waiting until `deadline`; false on end or failure.
    bool fill(std::chrono::steady_clock::time_point deadline);

    int m_fd;
    Limits m_limits;
    std::unique_ptr<char[]> m_buffer;
    size_t m_begin = 0; // unread bytes are m_buffer[m_begin, m_end)
    size_t m_end = 0;
    std::chrono::steady_clock::time_point m_deadline;
    size_t m_requestBytes = 0;
    bool m_readFailed = false;
    bool m_writeFailed = false;
    bool m_answerCloses = false;
};
