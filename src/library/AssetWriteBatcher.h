#pragma once

#include "foundation/OperationQueue.h"
#include "foundation/ProgressSource.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class SyncDataObserverCRDT;

// Writes the library's asset files off the main thread, one batch after the other: the files that
// arrive while a batch is written go together into the next one, whose flushes to disk are grouped
// (the file system commits many files at once instead of each on its own). Each file is answered
// once it is complete in place, or has failed, as when it was written alone.
class AssetWriteBatcher
{
public:
    // Called on the writing thread.
    using Answer = std::function<void(bool written)>;

    AssetWriteBatcher();
    ~AssetWriteBatcher(); // waits for the files handed over

    AssetWriteBatcher(const AssetWriteBatcher&) = delete;
    AssetWriteBatcher& operator=(const AssetWriteBatcher&) = delete;

    // Any thread. The engine's coordinated writes write the file.
    void add(std::shared_ptr<SyncDataObserverCRDT> engine, QString path, QByteArray data, Answer answer);

    // Moves once for each batch written; shared, as the store's steps on the main thread count too.
    const std::shared_ptr<ProgressSource>& progress() const { return m_progress; }

    // The most files of one batch: a batch's first file waits for its last one.
    static constexpr qsizetype kMaxBatch = 32;

private:
    struct Pending
    {
        std::shared_ptr<SyncDataObserverCRDT> engine;
        QString path;
        QByteArray data;
        Answer answer;
    };

    // Writes batches until none waits.
    void drain();
    // The next batch: the oldest waiting file and those after it of the same engine.
    QList<Pending> takeBatch();

    const std::shared_ptr<ProgressSource> m_progress = std::make_shared<ProgressSource>();
    std::mutex m_lock;
    QList<Pending> m_pending;
    bool m_draining = false;
    OperationQueue m_queue{QStringLiteral("asset writes"), 1}; // last: waits before the rest goes
};
