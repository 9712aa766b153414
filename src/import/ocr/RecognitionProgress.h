#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// The progress of a recognition of a document's pages, in units (100 per page): how many there
// are, how many are done, and whether the caller asked for the work to stop. Read and written
// from any thread.
class RecognitionProgress
{
public:
    qint64 totalUnitCount() const { return m_total; }
    void setTotalUnitCount(qint64 count) { m_total = count; }
    qint64 completedUnitCount() const { return m_completed; }
    void setCompletedUnitCount(qint64 count) { m_completed = count; }

    void cancel() { *m_cancelled = true; }
    bool isCancelled() const { return *m_cancelled; }
    // The request to stop, for work on other threads that may outlive this object.
    std::shared_ptr<const std::atomic<bool>> cancelFlag() const { return m_cancelled; }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_completed{0};
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
