#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ConnectionStream;

// An answer of the local HTTP server: a status, headers and a body that is either a text or an
// open file, which goes out in pieces (a request holds one piece of it in memory, not the file).
class HttpAnswer
{
public:
    // A file to send, read at an offset.
    class File
    {
    public:
        virtual ~File() = default;
        virtual std::uint64_t size() const = 0;
        // Reads up to `length` bytes from `offset`; the count read, 0 or less when it cannot.
        virtual long long readAt(char* buffer, size_t length, std::uint64_t offset) const = 0;
    };

    explicit HttpAnswer(int status = 404) : m_status(status) {}

    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    void setHeader(std::string name, std::string value);
    void setText(std::string body, std::string type);
    void setFile(std::shared_ptr<const File> file, std::string type);
    // The answer ends the connection ("Connection: close").
    void setCloses() { m_closes = true; }
    bool closes() const { return m_closes; }

    // What a request for a file asks beyond the whole of it.
    struct Request
    {
        bool headOnly = false;            // HEAD: the headers the whole answer would have
        std::optional<std::string> range; // the value of its Range header
    };

    // Writes the answer: the status line, the headers given, Content-Type and Content-Length, the
    // Connection or Keep-Alive header (`keepAlive` its value), then the body. A file is sent in
    // the range asked for when that is one satisfiable range (206), else whole; a range outside
    // the file is answered 416. Ends early when `stopping` is set. False when the client did not
    // take it all.
    bool write(ConnectionStream& stream, const Request& request, std::string_view keepAlive,
               const std::atomic<bool>& stopping);

    // The interim answer to a client that waits before it sends its body.
    static bool writeContinue(ConnectionStream& stream);

private:
    bool writeFile(ConnectionStream& stream, std::uint64_t from, std::uint64_t length,
                   const std::atomic<bool>& stopping) const;

    int m_status;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    std::string m_type;
    std::shared_ptr<const File> m_file;
    bool m_closes = false;
};
