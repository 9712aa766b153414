#include "sync/SyncTransactionRecords.h"

#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"
#include "foundation/OperationQueue.h"

#include <atomic>
#include <utility>

struct SyncTransactionRecords::Parser
{
    explicit Parser(const SyncTransactionLines& lines) : file(lines) {}

    Batch parse()
    {
        Batch batch;
        if (stopped)
            return batch;
        batch.reserve(std::size_t(kBatchSize));
        // Two sweeps over the lines: other kinds first, then the documents.
        while (documents < 2 && qsizetype(batch.size()) < kBatchSize) {
            if (at == file.size()) {
                ++documents;
                at = 0;
                continue;
            }
            const qsizetype i = at++;
            if (file.isDocument(i) == (documents == 1))
                batch.push_back(record(i));
        }
        return batch;
    }

    Record record(qsizetype i)
    {
        Record r;
        r.value = file.record(i, reader);
        r.hasKind = file.hasKind(i);
        if (syncjson::isObject(r.value)) {
            const auto& map = *static_cast<const QVariantMap*>(r.value.constData());
            r.uid = syncjson::string(map.value(QStringLiteral("_id")));
            r.kind = syncjson::string(map.value(QStringLiteral("_type")));
            r.version = syncjson::integral(map.value(QStringLiteral("_v"))).value_or(0);
        }
        return r;
    }

    const SyncTransactionLines& file;
    JsonReader reader; // the records of a file share their keys
    qsizetype at = 0;
    int documents = 0;                 // 0 while the other kinds are given, 1 for the documents, 2 at the end
    std::atomic<bool> stopped = false; // set by the owner when it goes
};

SyncTransactionRecords::SyncTransactionRecords(const SyncTransactionLines& file, OperationQueue& worker)
    : m_worker(worker), m_parser(std::make_shared<Parser>(file)), m_size(file.size())
{
    for (int i = 0; i < kBatchesAhead; ++i)
        schedule({});
}

SyncTransactionRecords::~SyncTransactionRecords()
{
    // Nothing more is parsed, and no parse still reads the file when this returns (the file may go
    // next): a parse not yet begun gives nothing, one under way is waited for. The batches left
    // are destroyed on the worker, in its own time.
    m_parser->stopped = true;
    auto left = std::make_shared<std::vector<Batch>>();
    left->push_back(std::move(m_current));
    for (std::future<Batch>& batch : m_ahead)
        left->push_back(batch.get());
    m_worker.addOperation([left] { left->clear(); });
}

const SyncTransactionRecords::Batch& SyncTransactionRecords::next()
{
    if (m_ahead.empty()) { // every record given
        Batch done = std::exchange(m_current, {});
        if (!done.empty())
            schedule(std::move(done), false);
        return m_current;
    }
    Batch done = std::exchange(m_current, m_ahead.front().get());
    m_ahead.pop_front();
    m_given += qsizetype(m_current.size());
    schedule(std::move(done), !m_current.empty());
    return m_current;
}

void SyncTransactionRecords::schedule(Batch&& done, bool parseMore)
{
    auto task =
        std::make_shared<std::packaged_task<Batch()>>([parser = m_parser, done = std::move(done), parseMore]() mutable {
            done = {};
            return parseMore ? parser->parse() : Batch();
        });
    if (parseMore)
        m_ahead.push_back(task->get_future());
    m_worker.addOperation([task] { (*task)(); });
}
