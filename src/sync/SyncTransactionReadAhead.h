#pragma once

#include "sync/SyncTransactionStore.h"

#include "foundation/OperationQueue.h"

#include <QString>

#include <future>
#include <optional>

// Reads transaction files for one read pass, the next file on a worker thread while the caller
// merges the current one, and destroys the files the caller is done with on that worker too. At
// most one file is read ahead, so besides the file being merged at most one more is in memory
// (each as its bytes and a table of its lines; the records are parsed a batch at a time).
// What a read gives (read, missing, broken, refused) is exactly what SyncTransactionStore gives.
class SyncTransactionReadAhead
{
public:
    explicit SyncTransactionReadAhead(const SyncTransactionStore& store);
    // Waits for the worker; a file read ahead and never asked for is dropped.
    ~SyncTransactionReadAhead();
    SyncTransactionReadAhead(const SyncTransactionReadAhead&) = delete;
    SyncTransactionReadAhead& operator=(const SyncTransactionReadAhead&) = delete;

    // File `index` of the client: the one read ahead when it is that file, else read now.
    SyncTransactionStore::ReadResult read(const QString& clientId, qint64 index);
    // Starts reading file `index` of the client on the worker; replaces a read ahead not asked for.
    void readAhead(const QString& clientId, qint64 index);
    // Hands over a file the caller is done with; it is destroyed on the worker.
    void discard(SyncTransactionStore::ReadResult&& done);
    // The thread that parses the records of the file being merged (SyncTransactionRecords), beside
    // the one that reads the next file.
    OperationQueue& recordWorker() { return m_recordWorker; }

private:
    struct Ahead
    {
        QString clientId;
        qint64 index = 0;
        std::future<SyncTransactionStore::ReadResult> result;
    };

    const SyncTransactionStore& m_store;
    OperationQueue m_worker;
    OperationQueue m_recordWorker;
    std::optional<Ahead> m_ahead;
};
