#pragma once

#include <QString>

#include <chrono>
#include <memory>

class WebServerAssetSource;

// The library's local HTTP server: hands out document files by document uid to other programs on
// this computer. It listens on 127.0.0.1 only, on a port the system chooses, and answers only
// requests that name this computer in their Host header and carry the server's per-run token, so
// that web pages in a browser (DNS rebinding) and guessed URLs get nothing. Every refusal is a 404
// with an empty body; the reason goes to the log. Requests beyond the server's limits (a body over
// 64 KiB however it is sent, a packed body, an oversized head) get 400, 413 or 415 and end their
// connection. Files go out in pieces, with their type only when it is one of a document (PDF,
// image, XML), else as application/octet-stream.
class zqWebServer
{
public:
    // Bounds on what clients may hold of the server. Every connection has a thread of its own
    // while it is open; beyond `maxConnections` the longest-idle one is closed to make room, or the
    // new one when every connection is inside a request.
    struct Options
    {
        int maxConnections = 32;
        int requestsPerConnection = 1000;
        std::chrono::milliseconds idleTimeout{5'000};     // for the next request on an open connection
        std::chrono::milliseconds requestTimeout{10'000}; // to receive a whole request once it has begun
        std::chrono::milliseconds writeTimeout{10'000};   // for the client to take more of an answer
    };

    // Starts listening at once; a failed start leaves port() at -1. The library is held weakly.
    explicit zqWebServer(std::weak_ptr<WebServerAssetSource> library);
    zqWebServer(std::weak_ptr<WebServerAssetSource> library, Options options);
    ~zqWebServer(); // stops the server
    zqWebServer(const zqWebServer&) = delete;
    zqWebServer& operator=(const zqWebServer&) = delete;

    // The bound port, or -1 when starting failed.
    qint64 port() const;
    bool isRunning() const;

    // Closes the listening socket and every open connection at once, then waits for the requests
    // being answered.
    void stop();

    // URLs to this server, carrying its token: "http://localhost:<port>/?token=..." and
    // "http://localhost:<port>/asset/<uid>?token=...[&original=true]".
    QString rootURL() const;
    QString assetURL(const QString& uid, bool original) const;
    // The same for the JSON form of records, which may run without a library: with no server the
    // port is 0 and the URL carries no token (it reaches nothing).
    static QString assetURL(const zqWebServer* server, const QString& uid, bool original);

    // Name of the query parameter that carries the token.
    static QString tokenParameter();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
