#pragma once

#include "library/ConnectionStream.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>

class Executor;

// The connections of the local HTTP server: listens on 127.0.0.1, serves each connection on a
// thread of the network pool, and keeps their number bounded. A connection that waits for its next request
// holds no more than its thread; when the limit is reached, the one that has waited longest makes
// room, and when every connection is in the middle of a request, a new one is closed at once.
// Stopping shuts every connection down, so nobody waits for slow or idle clients.
// The thread that accepts a connection serves it (no hand-over between threads); one more thread
// than connections may exist, so that one always waits for the next connection.
class LoopbackConnections
{
public:
    struct Limits
    {
        int maxConnections = 32;
        int requestsPerConnection = 1000;
        std::chrono::milliseconds idle{5'000}; // for the next request on an open connection
        ConnectionStream::Limits stream;
    };
    // Answers one request; false when the connection cannot go on. `lastRequest`: the answer must
    // close the connection; `clientClosed` is set when the client asked to close it.
    using ServeRequest = std::function<bool(ConnectionStream& stream, bool lastRequest, bool& clientClosed)>;

    LoopbackConnections(Limits limits, ServeRequest serve);
    ~LoopbackConnections(); // stops
    LoopbackConnections(const LoopbackConnections&) = delete;
    LoopbackConnections& operator=(const LoopbackConnections&) = delete;

    // Binds to a port the system chooses. The port, or -1 with errno set.
    int listen();
    // Starts accepting connections on the bound port.
    void start();
    // Stops accepting, shuts down every open connection and waits for their work. Idempotent.
    void stop();
    bool isRunning() const { return m_running; }

private:
    struct Connection
    {
        int fd = -1;
        bool busy = false;    // a request is being received or answered
        bool evicted = false; // shut down to make room
        std::chrono::steady_clock::time_point idleSince;
    };

    // Starts one more loop of accepting and serving; with the mutex held.
    void startLoop();
    void run();
    // Takes on an accepted connection, or closes it (limit or stop); the caller then serves it.
    std::optional<std::list<Connection>::iterator> admit(int fd);
    void serve(Connection& connection);
    bool setBusy(Connection& connection, bool busy);
    void finish(std::list<Connection>::iterator connection);

    Limits m_limits;
    ServeRequest m_serve;
    int m_listenFd = -1;
    std::mutex m_stopMutex; // one stop() at a time
    bool m_running = false;

    std::mutex m_mutex; // guards everything below
    std::condition_variable m_stopped;
    std::list<Connection> m_open; // stable addresses: each thread keeps a pointer to its own
    int m_loops = 0;              // accepting-and-serving loops on the pool
    int m_accepting = 0;          // threads waiting for a connection
    bool m_stopping = false;
    bool m_refusing = false; // logged once per run of refusals
};
