#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A pool of worker threads that are kept and reused; the one way work leaves the main thread.
// The program shares a few named pools instead of making threads where work arises: store work
// (every operation queue of the store, the sync engine and the import runs on it), rendering
// (page images), recognition (text recognition of page images) and network (connections of the
// local HTTP server). An OperationQueue
// gives a name, an order and a width to work on a pool.
//
// A thread of a pool that waits for other work (the main thread, another queue, parts it handed
// out) gives its place to another thread while it waits (see BlockingWait), so a pool never
// deadlocks because its threads all wait for work that would need one of them. The main thread
// may therefore wait for a queue on a pool whose other threads wait for the main thread.
class Executor
{
public:
    // At most `maxThreads` threads run its jobs at once (waiting ones not counted); 0 or less
    // means as many as the machine has cores. Threads are started when jobs need them and end
    // after a while without work.
    explicit Executor(const QString& name, int maxThreads = 0);
    // Waits for the jobs started on it.
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // The shared pools, made when first used and never destroyed.
    // Store work: queues that read and write stores, files and logs. Its width is left to the
    // queues on it, so it is bounded only well above what they ask for.
    static Executor& store();
    // Drawing page images.
    static Executor& rendering();
    // Recognising the text of page images.
    static Executor& recognition();
    // Connections of the local HTTP server, which mostly wait for their clients.
    static Executor& network();

    // Runs `job` on a thread of the pool as soon as one is free. An exception `job` throws is
    // logged.
    void start(std::function<void()> job);
    // Runs the first of `parts` on the calling thread and the others on the pool, and returns
    // when all have finished. The first exception a part throws is passed on to the caller.
    void runTogether(std::vector<std::function<void()>> parts);
    // Blocks until no job of the pool is queued or running; not from a job of the pool.
    void waitForDone();

    QString name() const;
    int maxThreadCount() const;

    // Marks a wait of the calling thread for other work: while the object lives, a thread of a
    // pool counts as free, so that its pool may start the work waited for. Does nothing on a thread
    // that is not a pool's.
    class BlockingWait
    {
    public:
        BlockingWait();
        ~BlockingWait();
        BlockingWait(const BlockingWait&) = delete;
        BlockingWait& operator=(const BlockingWait&) = delete;

    private:
        Executor* m_pool;
    };

private:
    struct Private;
    std::shared_ptr<Private> d;
};
