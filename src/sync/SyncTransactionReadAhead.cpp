/*
 * Runs a store's transaction reads one file early. readAhead puts a future in the single slot
 * m_ahead; read empties that slot when the client and index match, and otherwise reads on the
 * caller's thread. discard queues its work on the same worker as the early reads.
 */
#include "sync/SyncTransactionReadAhead.h"

#include <memory>

SyncTransactionReadAhead::SyncTransactionReadAhead(const SyncTransactionStore& store)
    : m_store(store),
      m_worker(QStringLiteral("sync read ahead"), 1),
      m_recordWorker(QStringLiteral("sync record parse"), 1)
{
}

SyncTransactionReadAhead::~SyncTransactionReadAhead()
{
    // Queued reads refer to the store, so they must end before the caller can destroy it.
    m_worker.waitUntilAllOperationsAreFinished();
    m_recordWorker.waitUntilAllOperationsAreFinished();
}

SyncTransactionStore::ReadResult SyncTransactionReadAhead::read(const QString& clientId, qint64 index)
{
    if (m_ahead && m_ahead->clientId == clientId && m_ahead->index == index) {
        auto result = std::move(m_ahead->result);
        m_ahead.reset();
        return result.get();
    }
    // A mismatch leaves the slot filled: with file 8 read ahead, asking for 7 does not lose 8.
    return m_store.readTransaction(clientId, index);
}

void SyncTransactionReadAhead::readAhead(const QString& clientId, qint64 index)
{
    auto task = std::make_shared<std::packaged_task<SyncTransactionStore::ReadResult()>>(
        [&store = m_store, clientId, index] { return store.readTransaction(clientId, index); });
    m_ahead = Ahead{clientId, index, task->get_future()};
    m_worker.addOperation([task] { (*task)(); });
}

void SyncTransactionReadAhead::discard(SyncTransactionStore::ReadResult&& done)
{
    auto held = std::make_shared<SyncTransactionStore::ReadResult>(std::move(done));
    m_worker.addOperation([held]() mutable {
        // The lambda's copy of the pointer may be released on another thread; the file goes here.
        *held = {};
    });
}
