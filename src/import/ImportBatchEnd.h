#pragma once

#include <functional>

// The end of one batch. Every job of the batch holds it; when the last holder lets go (the job ran,
// or was dropped by a cancel) its work is posted to the main thread. So the end of a batch comes
// after all of its jobs, whatever the width of the queue, and never before one of them.
class ImportBatchEnd
{
public:
    explicit ImportBatchEnd(std::function<void()> work) : m_work(std::move(work)) {}
    // May run on any thread, also under the lock of a queue that drops its jobs: it only posts.
    ~ImportBatchEnd();
    ImportBatchEnd(const ImportBatchEnd&) = delete;
    ImportBatchEnd& operator=(const ImportBatchEnd&) = delete;

private:
    std::function<void()> m_work;
};
