/*
 * Checks how the head of an HTTP request is parsed: the request line, the decoded target, the
 * header fields, the framing of the body and whether the connection closes afterwards. The tests
 * pass text through one helper that completes the head, then inspect the parsed request or expect
 * none.
 */
#include "library/HttpRequest.h"

#include <gtest/gtest.h>

namespace {

// Each header field in the argument must bring its own line end, since only the blank line closing
// the head is added here. An empty argument gives a head without fields, which is accepted even
// for HTTP/1.1.
std::optional<HttpRequest> parsed(const std::string& line, const std::string& headers = "Host: localhost:1\r\n")
{
    return HttpRequest::parse(line + "\r\n" + headers + "\r\n");
}

TEST(HttpRequest, TargetsAreDecodedAndQueriesKeepTheirOrder)
{
    const auto request = parsed("GET /asset/%61b%2Fc?token=x%2By&original&original=2&a+b=c+d& HTTP/1.1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->path, "/asset/ab/c");
    // In the query %2B becomes a plus and a bare plus becomes a space. A name without an equals
    // sign has an empty value, repeated names are both kept, and the trailing ampersand adds no
    // entry.
    const std::vector<std::pair<std::string, std::string>> query{
        {"token", "x+y"}, {"original", ""}, {"original", "2"}, {"a b", "c d"}};
    EXPECT_EQ(request->query, query);
    // The first of the repeated entries wins, giving the empty value and not 2. Parameter names
    // are case-sensitive, header names are not.
    EXPECT_EQ(request->parameter("original"), "");
    EXPECT_FALSE(request->hasParameter("Token"));
    EXPECT_EQ(request->header("HOST"), "localhost:1");
    EXPECT_FALSE(request->hasBody());
}

TEST(HttpRequest, MalformedHeadsAreRefused)
{
    const char* lines[] = {
        "GET /",           "GET / HTTP/1.1 extra", "GET  / HTTP/1.1",    "GET / HTTP/1.2",
        "GET / http/1.1",  "G(T / HTTP/1.1",       "GET asset HTTP/1.1", "GET /%zz HTTP/1.1",
        "GET /% HTTP/1.1", "GET /?a=%4 HTTP/1.1",  "GET /\x7f HTTP/1.1",
    };
    for (const char* line : lines)
        EXPECT_FALSE(parsed(line)) << line;
    // The field with a NUL is built with an explicit length of 8, because a plain literal would
    // end at that byte. The twenty-digit length exceeds 64 bits and must be refused, not wrapped.
    const std::string fields[] = {
        "Host : localhost\r\n",
        "Host localhost\r\n",
        "\r\n",
        "X: a\r\n folded\r\n",
        "X: a\x01\r\n",
        std::string("X: a\0b\r\n", 8),
        "Content-Length: 1x\r\n",
        "Content-Length: +1\r\n",
        "Content-Length: 99999999999999999999\r\n",
        "Transfer-Encoding: chunked, gzip\r\n",
    };
    for (const std::string& field : fields)
        EXPECT_FALSE(parsed("GET / HTTP/1.1", field)) << field;
}

TEST(HttpRequest, TheBodyIsFramedByOneLengthOrByChunks)
{
    // Repeating the length is accepted here because both values are equal.
    auto request = parsed("POST / HTTP/1.1", "Content-Length: 12\r\ncontent-length: 12\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->framing, HttpRequest::Framing::Length);
    EXPECT_EQ(request->contentLength, 12u);
    request = parsed("POST / HTTP/1.1", "Content-Length: 0\r\n");
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->hasBody());
    request = parsed("POST / HTTP/1.1", "Transfer-Encoding: Chunked\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->framing, HttpRequest::Framing::Chunked);
    // The largest unsigned 64-bit value still has to parse exactly.
    request = parsed("POST / HTTP/1.1", "Content-Length: 18446744073709551615\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->contentLength, 18446744073709551615u);
}

TEST(HttpRequest, ConnectionsCloseWhenTheClientAsksOrSpeaksHttp10)
{
    struct Case
    {
        std::string line, headers;
        // HTTP/1.1 stays open unless the client asks to close; HTTP/1.0 closes unless it asks to
        // keep alive. The value is matched without regard to case.
        bool closes;
    } cases[] = {
        {"GET / HTTP/1.1", "", false},
        {"GET / HTTP/1.1", "Connection: Close\r\n", true},
        {"GET / HTTP/1.0", "", true},
        {"GET / HTTP/1.0", "Connection: keep-alive\r\n", false},
    };
    for (const auto& c : cases) {
        const auto request = parsed(c.line, c.headers);
        ASSERT_TRUE(request) << c.line << c.headers;
        EXPECT_EQ(request->wantsClose(), c.closes) << c.line << c.headers;
    }
}

} // namespace
