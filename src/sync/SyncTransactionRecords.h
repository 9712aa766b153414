#pragma once

#include "sync/SyncTransactionLines.h"

#include <QString>
#include <QVariant>

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class OperationQueue;

// The records of a checked file in the order the merge takes them: records of other kinds (and
// without a kind) first, then the documents, each group in file order, so that tags, contacts and
// tax values exist before the documents that name them. They are parsed a batch at a time on
// `worker`: the next kBatchesAhead batches after the one being merged are parsed meanwhile (on a
// busy machine the worker is not always given a core when the merge asks for the next batch), and a
// batch done with is destroyed there, so at most kBatchesAhead + 1 batches of parsed records exist
// at once, whatever the file's size (besides the first batches of the next file, when the caller
// opens it before merging this one's last).
class SyncTransactionRecords
{
public:
    // What the merge reads of every record before its keys, read on the worker beside the parse.
    struct Record
    {
        QVariant value; // the line's JSON object
        bool hasKind = false;
        std::optional<QString> uid;  // "_id" when it is a text
        std::optional<QString> kind; // "_type" when it is a text
        qint64 version = 0;          // "_v" when it is a whole number, else 0
    };
    using Batch = std::vector<Record>;

    static constexpr qsizetype kBatchSize = 256;
    static constexpr int kBatchesAhead = 3;

    // `file` and `worker` must outlive this object; `worker` must also outlive the work it queued
    // (it runs the destruction of the last batches after this object is gone).
    SyncTransactionRecords(const SyncTransactionLines& file, OperationQueue& worker);
    // Hands what is left to the worker to destroy, without waiting for it.
    ~SyncTransactionRecords();
    SyncTransactionRecords(const SyncTransactionRecords&) = delete;
    SyncTransactionRecords& operator=(const SyncTransactionRecords&) = delete;

    // The next batch, waiting for it if the worker is not done; empty once every record was given.
    // Valid until the next call.
    const Batch& next();
    // Whether the batch next() gave last holds the file's last records: the caller may then open
    // the next file, whose first batch is parsed while these are merged.
    bool gaveAll() const { return m_given == m_size; }

private:
    struct Parser; // the position in the file and the JSON reader, used on the worker only
    // Queues the destruction of `done` and, when `parseMore`, the parse of the batch after those
    // queued.
    void schedule(Batch&& done, bool parseMore = true);

    OperationQueue& m_worker;
    std::shared_ptr<Parser> m_parser;
    Batch m_current;
    std::deque<std::future<Batch>> m_ahead; // in the order the worker parses them
    qsizetype m_size = 0;                   // records of the file
    qsizetype m_given = 0;                  // by next() so far
};
