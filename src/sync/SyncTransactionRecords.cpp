#include "sync/SyncTransactionRecords.h"

#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"
#include "foundation/OperationQueue.h"

#include <utility>

struct SyncTransactionRecords::Parser
{
    explicit Parser(const SyncTransactionLines& lines) : file(lines) {}

    Batch parse()
    {
        Batch batch;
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
    int documents = 0; // 0 while the other kinds are given, 1 for the documents, 2 at the end
};

SyncTransactionRecords::SyncTransactionRecords(const SyncTransactionLines& file, OperationQueue& worker)
    : m_worker(worker), m_parser(std::make_shared<Parser>(file)), m_size(file.size())
{
    schedule({}, {}, true);
}

SyncTransactionRecords::~SyncTransactionRecords()
{
    // Nothing more is parsed; what is left is destroyed on the worker too, in its own time: the
    // task reads nothing of the file, which may go meanwhile.
    schedule(std::move(m_current), m_ahead.get(), false);
}

const SyncTransactionRecords::Batch& SyncTransactionRecords::next()
{
    Batch done = std::exchange(m_current, m_ahead.get());
    m_given += qsizetype(m_current.size());
    schedule(std::move(done), {}, !m_current.empty());
    return m_current;
}

void SyncTransactionRecords::schedule(Batch&& done, Batch&& unused, bool parseMore)
{
    auto task = std::make_shared<std::packaged_task<Batch()>>(
        [parser = m_parser, done = std::move(done), unused = std::move(unused), parseMore]() mutable {
            done = {};
            unused = {};
            return parseMore ? parser->parse() : Batch();
        });
    m_ahead = task->get_future();
    m_worker.addOperation([task] { (*task)(); });
}
