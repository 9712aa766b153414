#include "library/HttpRequest.h"

#include "library/ConnectionStream.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kMaxHeaders = 100;
constexpr size_t kMaxChunkLine = 1024; // the size, its extensions and a trailer field

bool isTokenChar(unsigned char c)
{
    static constexpr std::string_view others = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
           || others.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(c); });
}

// Visible characters, blanks and tabs, and bytes of UTF-8 or another encoding; no control
// characters (a NUL, CR, LF, DEL).
bool isFieldValue(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c != 0x7f);
    });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "HTTP/1.0" or "HTTP/1.1": the minor version, or -1.
int minorVersionOf(std::string_view version)
{
    if (version == "HTTP/1.1")
        return 1;
    if (version == "HTTP/1.0")
        return 0;
    return -1;
}

bool parseTarget(HttpRequest& request)
{
    // Origin form only: a path that begins with "/", and a query.
    const std::string_view target = request.target;
    if (target.empty() || target.front() != '/' || !std::all_of(target.begin(), target.end(), [](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            return c > 0x20 && c < 0x7f;
        }))
        return false;
    const size_t mark = target.find('?');
    auto path = percentDecoded(target.substr(0, mark), false);
    if (!path)
        return false;
    request.path = std::move(*path);
    if (mark == std::string_view::npos)
        return true;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.empty())
            continue;
        const size_t eq = item.find('=');
        auto name = percentDecoded(item.substr(0, eq), true);
        auto value = percentDecoded(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1), true);
        if (!name || !value)
            return false;
        request.query.emplace_back(std::move(*name), std::move(*value));
    }
    return true;
}

// How the body is framed, from Content-Length and Transfer-Encoding; false when that is unclear.
bool parseFraming(HttpRequest& request)
{
    std::optional<std::uint64_t> length;
    bool chunked = false;
    for (const auto& [name, value] : request.headers) {
        if (equalsIgnoringCase(name, "Content-Length")) {
            const auto declared = decimalNumber(value);
            if (!declared || (length && *length != *declared))
                return false;
            length = declared;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            // Only the chunked coding, once: anything else leaves the body's end unknown.
            if (chunked || !equalsIgnoringCase(value, "chunked"))
                return false;
            chunked = true;
        }
    }
    if (chunked && length)
        return false; // two answers to where the body ends: a request smuggled in another
    if (chunked)
        request.framing = HttpRequest::Framing::Chunked;
    else if (length && *length > 0)
        request.framing = HttpRequest::Framing::Length;
    request.contentLength = length.value_or(0);
    return true;
}

// Reads one line of a chunked body, without its CRLF; false when it is longer than allowed, has
// a bare CR or cannot be read.
bool readLine(ConnectionStream& stream, std::string& line)
{
    line.clear();
    char c = 0;
    while (stream.readExactly(&c, 1)) {
        if (c == '\n') {
            if (line.empty() || line.back() != '\r')
                return false;
            line.pop_back();
            return line.find('\r') == std::string::npos;
        }
        if (line.size() >= kMaxChunkLine)
            return false;
        line.push_back(c);
    }
    return false;
}

// The size of a chunk from its line ("1a2b;name=value"), or nothing.
std::optional<std::uint64_t> chunkSizeOf(std::string_view line)
{
    const std::string_view digits = trimmed(line.substr(0, line.find(';')));
    if (digits.empty() || digits.size() > 15)
        return std::nullopt;
    std::uint64_t size = 0;
    for (const char c : digits) {
        const int value = hexValue(c);
        if (value < 0)
            return std::nullopt;
        size = size * 16 + static_cast<std::uint64_t>(value);
    }
    return size;
}

} // namespace

std::optional<std::uint64_t> decimalNumber(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::optional<std::string> percentDecoded(std::string_view text, bool plusIsBlank)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(plusIsBlank && c == '+' ? ' ' : c);
        }
    }
    return out;
}

std::optional<std::string_view> HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return std::string_view(value);
    return std::nullopt;
}

std::optional<std::string_view> HttpRequest::parameter(std::string_view name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return std::string_view(value);
    return std::nullopt;
}

bool HttpRequest::wantsClose() const
{
    const auto connection = header("Connection");
    if (connection && equalsIgnoringCase(trimmed(*connection), "close"))
        return true;
    return minorVersion == 0 && !(connection && equalsIgnoringCase(trimmed(*connection), "keep-alive"));
}

bool HttpRequest::expectsContinue() const
{
    const auto expect = header("Expect");
    return expect && equalsIgnoringCase(trimmed(*expect), "100-continue");
}

std::optional<HttpRequest> HttpRequest::parse(std::string_view head)
{
    if (!head.ends_with("\r\n\r\n"))
        return std::nullopt;
    head.remove_suffix(2); // every line, the last included, ends with its own CRLF
    HttpRequest request;

    // The request line: method, target and version, one blank apart.
    const size_t lineEnd = head.find(kLineEnd);
    const std::string_view line = head.substr(0, lineEnd);
    head.remove_prefix(lineEnd + kLineEnd.size());
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return std::nullopt;
    request.method = std::string(line.substr(0, first));
    request.target = std::string(line.substr(first + 1, second - first - 1));
    request.minorVersion = minorVersionOf(line.substr(second + 1));
    if (!isToken(request.method) || request.minorVersion < 0 || !parseTarget(request))
        return std::nullopt;

    while (!head.empty()) {
        const size_t end = head.find(kLineEnd);
        const std::string_view field = head.substr(0, end);
        head.remove_prefix(end + kLineEnd.size());
        const size_t colon = field.find(':');
        // No blank before the colon, no folded lines, no bare CR or LF inside.
        if (colon == std::string_view::npos || !isToken(field.substr(0, colon))
            || request.headers.size() >= kMaxHeaders)
            return std::nullopt;
        const std::string_view value = trimmed(field.substr(colon + 1));
        if (!isFieldValue(value))
            return std::nullopt;
        request.headers.emplace_back(std::string(field.substr(0, colon)), std::string(value));
    }
    if (!parseFraming(request))
        return std::nullopt;
    return request;
}

bool HttpRequest::readBody(ConnectionStream& stream)
{
    body.clear();
    if (framing == Framing::Length) {
        // The stream's budget bounds what a declared length can make this hold.
        body.resize(static_cast<size_t>(std::min<std::uint64_t>(contentLength, std::numeric_limits<size_t>::max())));
        return stream.readExactly(body.data(), body.size());
    }
    if (framing != Framing::Chunked)
        return true;
    std::string line;
    for (;;) {
        if (!readLine(stream, line))
            return false;
        const auto size = chunkSizeOf(line);
        if (!size)
            return false;
        if (*size == 0)
            break;
        // A chunk is taken in pieces: its size is only a claim, the stream's budget is the limit.
        for (std::uint64_t left = *size; left > 0;) {
            char piece[4096];
            const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(left, sizeof piece));
            if (!stream.readExactly(piece, wanted))
                return false;
            body.append(piece, wanted);
            left -= wanted;
        }
        if (!readLine(stream, line) || !line.empty())
            return false;
    }
    // Trailer fields, which nothing here uses, up to the empty line.
    do {
        if (!readLine(stream, line))
            return false;
    } while (!line.empty());
    return true;
}
