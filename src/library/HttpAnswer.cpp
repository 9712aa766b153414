/*
 * Builds an HTTP/1.1 answer and writes it to a connection. write() first settles status, range and
 * length, then composes the head from them, and last sends the body: a text joined to the head in
 * one write, a file piece by piece through writeFile(). Once the head has announced a length, a
 * file that cannot be sent in full ends the connection, because the client could not tell where
 * the next answer begins.
 */
#include "library/HttpAnswer.h"

#include "library/ConnectionStream.h"
#include "library/HttpRequest.h"

#include <algorithm>

namespace {

constexpr size_t kFilePieceSize = 64 * 1024;

std::string_view reasonOf(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    default: return "Internal Server Error";
    }
}

struct ByteRange
{
    std::uint64_t from = 0;
    std::uint64_t length = 0;
};

// The one range of "bytes=first-last", "bytes=first-" or "bytes=-suffix" within a file of `size`
// bytes. Nothing, for the whole file, when the header is malformed or asks for several ranges;
// a length of 0 when the range lies outside the file.
std::optional<ByteRange> rangeOf(std::string_view header, std::uint64_t size)
{
    if (!header.starts_with("bytes="))
        return std::nullopt;
    const std::string_view range = header.substr(6);
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos || range.find(',') != std::string_view::npos)
        return std::nullopt;
    const std::string_view first = range.substr(0, dash), last = range.substr(dash + 1);
    if (first.empty()) {
        const auto suffix = decimalNumber(last);
        if (!suffix)
            return std::nullopt;
        // A suffix longer than the file means all of it: "bytes=-500" of 200 bytes gives from 0,
        // length 200. "bytes=-0" gives length 0, which write() answers with 416.
        const std::uint64_t length = std::min(*suffix, size);
        return ByteRange{size - length, length};
    }
    const auto from = decimalNumber(first);
    // An open end becomes the largest number and is cut to the last byte below: "bytes=100-" of
    // 1000 bytes gives 999 - 100 + 1 = 900 bytes from 100.
    const auto to = last.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : decimalNumber(last);
    if (!from || !to || *to < *from)
        return std::nullopt;
    if (*from >= size)
        return ByteRange{0, 0};
    return ByteRange{*from, std::min(*to, size - 1) - *from + 1};
}

} // namespace

void HttpAnswer::setHeader(std::string name, std::string value)
{
    m_headers.emplace_back(std::move(name), std::move(value));
}

void HttpAnswer::setText(std::string body, std::string type)
{
    m_body = std::move(body);
    m_type = std::move(type);
    // Text and file replace each other, as write() prefers a file whenever one is set.
    m_file.reset();
}

void HttpAnswer::setFile(std::shared_ptr<const File> file, std::string type)
{
    m_file = std::move(file);
    m_type = std::move(type);
    m_body.clear();
}

bool HttpAnswer::write(ConnectionStream& stream, const Request& request, std::string_view keepAlive,
                       const std::atomic<bool>& stopping)
{
    // A local copy, so that a 206 or 416 chosen here leaves status() as the caller set it.
    int status = m_status;
    std::uint64_t from = 0;
    std::uint64_t length = m_file ? m_file->size() : m_body.size();
    std::string contentRange;
    // Ranges apply only to a file answered with 200; a header that rangeOf() rejects leaves the
    // whole file and the 200 in place.
    if (m_file && status == 200 && request.range) {
        if (const auto range = rangeOf(*request.range, m_file->size())) {
            if (range->length == 0) {
                status = 416;
                contentRange = "bytes */" + std::to_string(m_file->size());
                length = 0;
            } else {
                status = 206;
                from = range->from;
                length = range->length;
                contentRange = "bytes " + std::to_string(from) + "-" + std::to_string(from + length - 1) + "/"
                               + std::to_string(m_file->size());
            }
        }
    }
    const bool sendsBody = status != 416;

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonOf(status)) + "\r\n";
    const auto add = [&head](std::string_view name, std::string_view value) {
        head.append(name).append(": ").append(value).append("\r\n");
    };
    for (const auto& [name, value] : m_headers)
        add(name, value);
    if (m_closes)
        add("Connection", "close");
    else
        add("Keep-Alive", keepAlive);
    if (m_file)
        add("Accept-Ranges", "bytes");
    if (!contentRange.empty())
        add("Content-Range", contentRange);
    if (sendsBody && !m_type.empty() && (m_file || !m_body.empty()))
        add("Content-Type", m_type);
    // For HEAD this is still the length of the body left out; a 416 has none and says 0.
    add("Content-Length", std::to_string(sendsBody ? length : 0));
    head.append("\r\n");
    if (m_closes)
        stream.closeAfterAnswer();

    // Past this point length is above 0, which writeFile() relies on for a buffer that is not
    // empty.
    if (request.headOnly || !sendsBody || length == 0)
        return stream.write(head);
    if (!m_file) {
        head.append(m_body);
        return stream.write(head);
    }
    return stream.write(head, true) && writeFile(stream, from, length, stopping);
}

bool HttpAnswer::writeFile(ConnectionStream& stream, std::uint64_t from, std::uint64_t length,
                           const std::atomic<bool>& stopping) const
{
    const size_t capacity = static_cast<size_t>(std::min<std::uint64_t>(length, kFilePieceSize));
    const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    for (std::uint64_t sent = 0; sent < length;) {
        if (stopping) {
            stream.closeAfterAnswer();
            return false;
        }
        // 150,000 bytes go out as 65,536, 65,536 and 18,928. A shorter read is fine too: sent
        // grows by what was really read, and the next read starts there.
        const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(length - sent, capacity));
        const long long n = m_file->readAt(buffer.get(), wanted, from + sent);
        // A file that has become shorter cannot fill the length announced: the connection ends.
        if (n <= 0) {
            stream.closeAfterAnswer();
            return false;
        }
        sent += static_cast<std::uint64_t>(n);
        if (!stream.write(std::string_view(buffer.get(), static_cast<size_t>(n)), sent < length))
            return false;
    }
    return true;
}

bool HttpAnswer::writeContinue(ConnectionStream& stream)
{
    return stream.write("HTTP/1.1 100 Continue\r\n\r\n");
}
