#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ConnectionStream;

// One request to the local HTTP server as its head says it: the request line, the headers, the
// path and query parameters decoded, and how long its body is. Parsed strictly: what does not
// follow the HTTP/1.1 message syntax, and header values with control characters (a NUL, a bare CR
// or LF), are refused as malformed.
struct HttpRequest
{
    enum class Framing {
        None,    // no body
        Length,  // `contentLength` bytes
        Chunked, // chunked transfer coding
    };

    std::string method;
    std::string target;
    std::string path;                                       // decoded
    std::vector<std::pair<std::string, std::string>> query; // decoded, in order; names may repeat
    int minorVersion = 1;                                   // HTTP/1.<minorVersion>
    std::vector<std::pair<std::string, std::string>> headers;
    Framing framing = Framing::None;
    std::uint64_t contentLength = 0;
    std::string body;

    // The value of the first header named `name` (case does not matter).
    std::optional<std::string_view> header(std::string_view name) const;
    // The value of the first query parameter named `name`.
    std::optional<std::string_view> parameter(std::string_view name) const;
    bool hasParameter(std::string_view name) const { return parameter(name).has_value(); }
    // The client asked to close the connection after the answer (or spoke HTTP/1.0 without asking
    // to keep it).
    bool wantsClose() const;
    // The client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const;
    bool hasBody() const { return framing != Framing::None; }

    // The request of `head` (the request line and the headers up to the empty line that ends them),
    // or nothing when it is malformed.
    static std::optional<HttpRequest> parse(std::string_view head);
    // Reads the body from `stream` into `body`, however it is framed; false when it is malformed
    // or cannot be read (the stream then says how much of the connection is left).
    bool readBody(ConnectionStream& stream);
};

// A decimal number of digits only that fits in 64 bits (a length, a byte position), or nothing.
std::optional<std::uint64_t> decimalNumber(std::string_view text);
// Case-insensitive comparison of ASCII names (header names, tokens).
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// `text` with %XX sequences decoded, and '+' as a blank when `plusIsBlank`; nothing when a %
// sequence is broken.
std::optional<std::string> percentDecoded(std::string_view text, bool plusIsBlank);
