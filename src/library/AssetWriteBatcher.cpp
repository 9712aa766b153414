/*
 * Collects files under a lock and writes them in batches from a single drain task. add() starts a
 * drain only when none is running. drain() clears the flag under the same lock that shows the list
 * empty, so a file added at that moment is either picked up or starts a new drain.
 */
#include "library/AssetWriteBatcher.h"

#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncFileCoordinator.h"

AssetWriteBatcher::AssetWriteBatcher() = default;

AssetWriteBatcher::~AssetWriteBatcher()
{
    // The queued drain uses this object's members, so destruction must not pass here while it
    // runs.
    m_queue.waitUntilAllOperationsAreFinished();
}

void AssetWriteBatcher::add(std::shared_ptr<SyncDataObserverCRDT> engine, QString path, QByteArray data, Answer answer)
{
    {
        std::lock_guard guard(m_lock);
        m_pending.append({std::move(engine), std::move(path), std::move(data), std::move(answer)});
        if (m_draining)
            return;
        m_draining = true;
    }
    m_queue.addOperation([this] { drain(); });
}

QList<AssetWriteBatcher::Pending> AssetWriteBatcher::takeBatch()
{
    QList<Pending> batch;
    // Needs m_lock held and at least one waiting file. With A1, B1, A2 waiting for engines A and
    // B, the batch is A1, A2 and B1 stays for the next.
    const std::shared_ptr<SyncDataObserverCRDT> engine = m_pending.first().engine;
    for (auto it = m_pending.begin(); it != m_pending.end() && batch.size() < kMaxBatch;) {
        if (it->engine == engine) {
            batch.append(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    return batch;
}

void AssetWriteBatcher::drain()
{
    for (;;) {
        QList<Pending> batch;
        {
            std::lock_guard guard(m_lock);
            if (m_pending.isEmpty()) {
                m_draining = false;
                return;
            }
            batch = takeBatch();
        }
        // Starts as all false, so without an engine every file is answered as failed.
        QList<bool> written(batch.size(), false);
        if (const auto& engine = batch.first().engine) {
            QList<AtomicFileWrite> files;
            files.reserve(batch.size());
            for (const Pending& pending : std::as_const(batch))
                files.append({pending.path, pending.data});
            written = engine->files().zqWriteFilesAndWait(files);
        }
        m_progress->moved();
        // Runs without the lock, so an answer may call add() itself; the loop then picks that file
        // up.
        for (qsizetype i = 0; i < batch.size(); ++i)
            if (batch[i].answer)
                batch[i].answer(i < written.size() && written[i]);
    }
}
