// The sync engine's heavy paths: rebuilding a computer's store from a package of 10,000 to 200,000
// change records (teardown of the rebuilt records and contexts included), beside inserting the rows
// it writes into the same tables directly through SQLite, both alone (for their memory: run one
// benchmark per process, --benchmark_filter=...) and interleaved round by round (for their ratio);
// the records' main values into a narrow table as a lower bound; reading a large transaction file
// (its memory against its size); and writing the transaction of one save that changed 1,000
// documents. Inputs (packages, the rows of a rebuild, the large file) are made by a separate run of
// this program, so no benchmark's memory or process time holds another's work.
#include "BenchSupport.h"
#include "StoreRebuild.h"

#include "sync/SyncChecksum.h"
#include "sync/SyncConflictScan.h"
#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncFileCoordinator.h"
#include "sync/SyncFilePresenter.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncOperation.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTransactionReadAhead.h"
#include "sync/SyncTransactionRecords.h"
#include "sync/SyncTransactionStore.h"
#include "sync/SyncTriggers.h"

#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"
#include "model/ModelStore.h"

#include "store/SqliteFunctions.h"

#include "foundation/AtomicFile.h"
#include "foundation/DistributedFile.h"
#include "foundation/FileSystem.h"
#include "foundation/Identifiers.h"
#include "foundation/JsonWriter.h"
#include "foundation/OperationQueue.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

using bench::BenchHost;
using bench::Clock;
using bench::Rebuild;
using bench::reportPeakMemory;
using bench::runWhileLooping;
using bench::secondsSince;
using bench::timedRebuild;

constexpr int kRecords = 100000; // of the narrow-table lower bound
constexpr int kRecordsPerFile = 1000;
constexpr qint64 kLargeFileBytes = qint64(192) << 20;
const QString kClient = QStringLiteral("ffffffffffffffffffffffffff");

QVariantMap changeRecord(int i)
{
    return {{QStringLiteral("_id"), QStringLiteral("doc%1").arg(i, 10, 10, QLatin1Char('0'))},
            {QStringLiteral("_v"), 1},
            {QStringLiteral("_type"), QStringLiteral("doc")},
            {QStringLiteral("title"), QStringLiteral("Invoice %1").arg(i)},
            {QStringLiteral("gross"), QVariant::fromValue(Decimal(qint64(i % 100000)) / Decimal(100))},
            {QStringLiteral("date"), qint64(20240101 + i % 28)},
            {QStringLiteral("contact"), QStringLiteral("contact%1").arg(i % 1000)},
            {QStringLiteral("hide"), false},
            {QStringLiteral("_deleted"), false}};
}

// A package at `folder`/Library.papyrant whose one client wrote `count` document records in files of
// 1,000.
bool writePackage(int count, const QString& folder)
{
    const QString path = folder + QStringLiteral("/Library.papyrant");
    QDir().mkpath(path);
    if (!writeNewInfoFile(infoFileURL(path), zqUUID(), kClient, zqUUID())) {
        std::fprintf(stderr, "cannot write the identity of %s\n", qPrintable(path));
        return false;
    }
    const QString transactions = path + QStringLiteral("/transactions/") + kClient;
    for (int file = 0; file * kRecordsPerFile < count; ++file) {
        QVariantList records;
        for (int i = file * kRecordsPerFile; i < std::min(count, (file + 1) * kRecordsPerFile); ++i)
            records.append(changeRecord(i));
        const QString target = zqDistributedFileURL(transactions, file, false, QStringLiteral(".dat"));
        if (!atomicWriteFile(target, encodeTransaction(records, 1700000000))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            return false;
        }
    }
    return true;
}

// A package whose only file is one valid transaction of about 192 MiB.
bool writeLargeTransaction(const QString& folder)
{
    const QString path = folder + QStringLiteral("/Library.papyrant");
    QByteArray body;
    body.reserve(kLargeFileBytes + 4096);
    for (int i = 0; body.size() < kLargeFileBytes; ++i) {
        if (!body.isEmpty())
            body += '\n';
        body += jsonData(changeRecord(i));
    }
    const SyncTransactionHeader header{kSyncTransactionVersion, syncChecksumText(body), 1700000000, body.size()};
    body.prepend(encodeTransactionHeader(header) + '\n');
    const QString target =
        zqDistributedFileURL(path + QStringLiteral("/transactions/") + kClient, 0, false, QStringLiteral(".dat"));
    return atomicWriteFile(target, body).ok();
}

QString packageWith(int count)
{
    return bench::preparedInput(QStringLiteral("package-%1").arg(count)) + QStringLiteral("/Library.papyrant");
}

void BM_RebuildStoreFromPackage(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString package = packageWith(count);
    bench::resetPeakMemory();
    const double resident = bench::residentBytes();
    for (auto _ : state) {
        const double seconds = timedRebuild(package, count);
        if (seconds < 0) {
            state.SkipWithError("the rebuild did not give every record");
            break;
        }
        state.SetIterationTime(seconds);
    }
    reportPeakMemory(state, resident);
    state.SetItemsProcessed(state.iterations() * count);
}

// The rows a rebuild wrote, table by table, and the statements that make the store's tables and
// indexes: the direct insert below writes exactly these rows into exactly these tables. Values are
// kept compactly (text and blobs in one buffer) so that holding the input costs little memory.
struct StoreRows
{
    QList<QByteArray> schema;
    struct Value
    {
        qint64 integer = 0; // or the offset of text and blobs in `bytes`
        double real = 0;
        int size = 0;
        int type = SQLITE_NULL;
    };
    struct Table
    {
        QByteArray name;
        int columns = 0;
        std::vector<Value> values; // row after row
    };
    std::vector<Table> tables;
    QByteArray bytes;

    std::size_t rowCount() const
    {
        std::size_t rows = 0;
        for (const Table& table : tables)
            rows += table.values.size() / std::size_t(std::max(table.columns, 1));
        return rows;
    }
};

// The database of a rebuild of `count` records at `folder`/rebuilt.sqlite.
bool writeRebuiltDatabase(int count, const QString& folder)
{
    if (!writePackage(count, folder))
        return false;
    QString path;
    {
        Rebuild rebuild(folder + QStringLiteral("/Library.papyrant"), folder + QStringLiteral("/data"));
        if (!rebuild.run() || rebuild.documentCount() != count)
            return false;
        path = rebuild.databasePath();
    }
    return QFile::rename(path, folder + QStringLiteral("/rebuilt.sqlite"));
}

// The rows of a rebuild of `count` records, made by a separate run of this program.
const StoreRows& rowsOfARebuild(int count)
{
    static std::map<int, StoreRows> cache;
    if (const auto found = cache.find(count); found != cache.end())
        return found->second;
    StoreRows& out = cache[count];
    const QString path =
        bench::preparedInput(QStringLiteral("rebuilt-%1").arg(count)) + QStringLiteral("/rebuilt.sqlite");
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE "
                       "'sqlite_%' ORDER BY type = 'index', rowid",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        out.schema.append(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
        if (QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "table")
            out.tables.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), 0, {}});
    }
    sqlite3_finalize(s);
    for (StoreRows::Table& table : out.tables) {
        sqlite3_prepare_v2(db, "SELECT * FROM \"" + table.name + "\" ORDER BY rowid", -1, &s, nullptr);
        table.columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < table.columns; ++c) {
                StoreRows::Value value;
                value.type = sqlite3_column_type(s, c);
                if (value.type == SQLITE_INTEGER) {
                    value.integer = sqlite3_column_int64(s, c);
                } else if (value.type == SQLITE_FLOAT) {
                    value.real = sqlite3_column_double(s, c);
                } else if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
                    const void* bytes = value.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, c))
                                                                  : sqlite3_column_blob(s, c);
                    value.size = sqlite3_column_bytes(s, c);
                    value.integer = out.bytes.size();
                    out.bytes.append(static_cast<const char*>(bytes), value.size);
                }
                table.values.push_back(value);
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// The rows into a new database with the store's tables, indexes, decimal collation and journal
// settings, straight through SQLite; the seconds of the insert, its commit and the closing of the
// database (its last checkpoint, as the rebuild's store closes inside its timing too), or a
// negative number when not every row was written.
double timedDirectInsert(const StoreRows& rows)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath(QStringLiteral("direct.sqlite")).toUtf8().constData(), &db);
    registerStoreFunctions(db); // the decimal columns' collation
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768", nullptr, nullptr,
                 nullptr);
    for (const QByteArray& sql : rows.schema)
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const StoreRows::Table& table : rows.tables) {
        QByteArray sql = "INSERT INTO \"" + table.name + "\" VALUES (?";
        for (int c = 1; c < table.columns; ++c)
            sql += ",?";
        sql += ')';
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
        for (std::size_t at = 0; at < table.values.size(); at += std::size_t(table.columns)) {
            for (int c = 0; c < table.columns; ++c) {
                const StoreRows::Value& v = table.values[at + std::size_t(c)];
                switch (v.type) {
                case SQLITE_INTEGER: sqlite3_bind_int64(insert, c + 1, v.integer); break;
                case SQLITE_FLOAT: sqlite3_bind_double(insert, c + 1, v.real); break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(insert, c + 1, rows.bytes.constData() + v.integer, v.size, SQLITE_TRANSIENT);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(insert, c + 1, rows.bytes.constData() + v.integer, v.size, SQLITE_TRANSIENT);
                    break;
                default: sqlite3_bind_null(insert, c + 1); break;
                }
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double seconds = secondsSince(start);
    std::size_t written = 0;
    for (const StoreRows::Table& table : rows.tables) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM \"" + table.name + '"', -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            written += std::size_t(sqlite3_column_int64(count, 0));
        sqlite3_finalize(count);
    }
    const auto closing = Clock::now();
    sqlite3_close(db);
    seconds += secondsSince(closing);
    return written == rows.rowCount() ? seconds : -1;
}

// The same rows as the rebuild writes, into the same tables with the same indexes and journal
// settings, straight through SQLite: what the rebuild is measured against.
void BM_SqliteInsertStoreRows(benchmark::State& state)
{
    const int count = int(state.range(0));
    bench::resetPeakMemory();
    const double resident = bench::residentBytes();
    const StoreRows& rows = rowsOfARebuild(count);
    if (rows.rowCount() < std::size_t(count)) {
        state.SkipWithError("the rebuild did not give every record");
        return;
    }
    for (auto _ : state) {
        const double seconds = timedDirectInsert(rows);
        if (seconds < 0) {
            state.SkipWithError("the direct insert did not write every row");
            break;
        }
        state.SetIterationTime(seconds);
    }
    reportPeakMemory(state, resident);
    state.SetItemsProcessed(state.iterations() * count);
}

// Rebuild and direct insert in turns, so that both meet the same state of the machine in each
// round: the time is the rebuild's, the counters give both and their ratio over all rounds.
void BM_RebuildAgainstDirectInsert(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString package = packageWith(count);
    const StoreRows& rows = rowsOfARebuild(count);
    double rebuildSeconds = 0;
    double insertSeconds = 0;
    double rebuildCpu = 0;
    double insertCpu = 0;
    double worst = 0;
    double best = 1e9;
    for (auto _ : state) {
        double cpu = bench::processorSeconds();
        const double rebuild = timedRebuild(package, count);
        rebuildCpu += bench::processorSeconds() - cpu;
        cpu = bench::processorSeconds();
        const double insert = timedDirectInsert(rows);
        insertCpu += bench::processorSeconds() - cpu;
        if (rebuild < 0 || insert < 0) {
            state.SkipWithError("a side did not write every record");
            break;
        }
        rebuildSeconds += rebuild;
        insertSeconds += insert;
        worst = std::max(worst, rebuild / insert);
        best = std::min(best, rebuild / insert);
        state.SetIterationTime(rebuild);
    }
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["rebuild_ms"] = rebuildSeconds * 1e3 / rounds;
    state.counters["insert_ms"] = insertSeconds * 1e3 / rounds;
    state.counters["ratio"] = insertSeconds > 0 ? rebuildSeconds / insertSeconds : 0;
    state.counters["ratio_min"] = best;
    state.counters["ratio_max"] = worst;
    // Processor time of all threads, the untimed parts of each side (its setup, the count) included.
    state.counters["rebuild_cpu_ms"] = rebuildCpu * 1e3 / rounds;
    state.counters["insert_cpu_ms"] = insertCpu * 1e3 / rounds;
    state.counters["cpu_ratio"] = insertCpu > 0 ? rebuildCpu / insertCpu : 0;
}

// Reading one valid transaction file of about 192 MiB as a read pass reads it: checked, then every
// record parsed as the merge asks for it. added_per_file is the peak memory it added divided by the
// file's size.
void BM_ReadLargeTransactionFile(benchmark::State& state)
{
    const QString package = bench::preparedInput(QStringLiteral("large")) + QStringLiteral("/Library.papyrant");
    SyncFileCoordinator files;
    const SyncTransactionStore store(package, QStringLiteral(".dat"), files);
    const auto path = store.transactionFilePath(kClient, 0);
    const double fileBytes = double(QFileInfo(path.value_or(QString())).size());
    bench::resetPeakMemory();
    const double resident = bench::residentBytes();
    qint64 records = 0;
    for (auto _ : state) {
        records = 0;
        SyncTransactionReadAhead ahead(store);
        auto read = ahead.read(kClient, 0);
        if (read.outcome != SyncTransactionStore::ReadOutcome::read) {
            state.SkipWithError("the file did not decode");
            break;
        }
        SyncTransactionRecords feed(read.transaction, ahead.recordWorker());
        for (const auto* batch = &feed.next(); !batch->empty(); batch = &feed.next())
            for (const auto& record : *batch)
                records += record.value.toMap().size() > 0;
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["records"] = double(records);
    reportPeakMemory(state, resident);
    state.counters["added_per_file"] = (bench::peakResidentBytes() - resident) / fileBytes;
}

// The records' main values into a narrow table of 12 columns without indexes: a lower bound.
void BM_SqliteInsertNarrowRows100k(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("direct.sqlite")).toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE doc (pk INTEGER PRIMARY KEY, uid TEXT, title TEXT, gross TEXT, date INTEGER, "
                     "contact TEXT, archived INTEGER, deleted INTEGER, syncTime INTEGER, syncHistory BLOB, "
                     "dateCreated INTEGER, dateUpdated INTEGER)",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO doc VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const QByteArray history = R"({"_deleted":1,"archived":1,"contact":1,"date":1,"gross":1,"title":1})";
        for (int i = 0; i < kRecords; ++i) {
            const QVariantMap r = changeRecord(i);
            const QByteArray uid = r.value(QStringLiteral("_id")).toString().toUtf8();
            const QByteArray title = r.value(QStringLiteral("title")).toString().toUtf8();
            const QByteArray gross = r.value(QStringLiteral("gross")).value<Decimal>().toString().toUtf8();
            const QByteArray contact = r.value(QStringLiteral("contact")).toString().toUtf8();
            sqlite3_bind_int64(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, uid.constData(), int(uid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, gross.constData(), int(gross.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 5, r.value(QStringLiteral("date")).toLongLong());
            sqlite3_bind_text(insert, 6, contact.constData(), int(contact.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 7, 0);
            sqlite3_bind_int(insert, 8, 0);
            sqlite3_bind_int64(insert, 9, 1);
            sqlite3_bind_blob(insert, 10, history.constData(), int(history.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 11, 1700000000000);
            sqlite3_bind_int64(insert, 12, 1700000000000);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_WriteTransactionOfASaveOf1000Documents(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Library.papyrant"));
    QDir().mkpath(package);
    if (!writeNewInfoFile(infoFileURL(package), zqUUID(), zqUUID(), zqUUID()))
        state.SkipWithError("the package could not be written");
    BenchHost host;
    host.package = package;
    auto engine = SyncDataObserverCRDT::create(host, false, dir.filePath(QStringLiteral("data")));
    host.moc = setupStore(engine->localDatabaseUrl(), std::make_shared<AppWorkspace>());
    engine->addObservers();
    QList<DocumentSchema*> documents;
    for (int i = 0; i < 1000; ++i) {
        auto* document = DocumentSchema::zqMakeDocumentSchema(host.moc.get());
        document->setValue(QStringLiteral("title"), QStringLiteral("Invoice %1").arg(i));
        documents.append(document);
    }
    if (!host.moc->save())
        state.SkipWithError("save failed");
    runWhileLooping([&] { engine->queue().waitUntilAllOperationsAreFinished(); });
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (DocumentSchema* document : std::as_const(documents)) {
            document->setValue(QStringLiteral("title"), QStringLiteral("Invoice %1").arg(round));
            document->setValue(QStringLiteral("gross"), QVariant::fromValue(Decimal(qint64(round))));
        }
        if (!host.moc->save())
            state.SkipWithError("save failed");
        runWhileLooping([&] { engine->queue().waitUntilAllOperationsAreFinished(); });
    }
    if (engine->statusCopy().localIndex != round + 1)
        state.SkipWithError("a transaction was not written");
    engine->stop();
}

// Reads never asked for: the triggers are stopped before any change reaches them.
class NoReads : public SyncTriggers::Reads
{
public:
    SyncOperationParts readOperationParts() override { throw std::logic_error("no reads in this benchmark"); }
    std::weak_ptr<const void> lifetime() const override { return m_lifetime; }

private:
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

// A new transaction file in a package whose transaction folders already hold about the argument's
// number of files (in folders of a thousand), from its write until the watcher on the main thread
// has taken in the change: what every save of this computer costs the main thread besides the save.
void BM_WatcherTakesInANewTransactionFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Library.papyrant"));
    const QString transactions = package + QStringLiteral("/transactions");
    const QString client = transactions + QStringLiteral("/") + zqUUID();
    // The new files go into the last folder, which holds some already: no folder is new.
    const int count = static_cast<int>(state.range(0)) - 500;
    for (int i = 0; i < count; ++i) {
        const QString path = zqDistributedFileURL(client, i, false, QStringLiteral(".dat"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the package could not be written");
            return;
        }
    }
    OperationQueue readQueue(QStringLiteral("reads"), 1);
    NoReads reads;
    SyncTriggers triggers(reads, readQueue, transactions, client, {});
    triggers.stop();
    SyncConflictScan scan(package, *FileSystem::local());
    SyncFilePresenter presenter(package, transactions, scan, triggers);
    (void)scan.takeScope();
    int next = count;
    for (auto _ : state) {
        const QString path = zqDistributedFileURL(client, next++, false, QStringLiteral(".dat"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("{}") != 2) {
            state.SkipWithError("the file could not be written");
            break;
        }
        file.close();
        // The scan always looks at the package and "transactions"; the file's folder is there once
        // the watcher reported it.
        const QString folder = QFileInfo(path).absolutePath();
        QDeadlineTimer deadline(10'000);
        while (!scan.takeScope().folders.contains(folder) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        if (deadline.hasExpired()) {
            state.SkipWithError("the watcher did not report the change");
            break;
        }
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int count : {10000, 50000, 100000, 200000})
        b->Arg(count);
}

BENCHMARK(BM_RebuildStoreFromPackage)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteInsertStoreRows)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildAgainstDirectInsert)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteInsertNarrowRows100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLargeTransactionFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteTransactionOfASaveOf1000Documents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatcherTakesInANewTransactionFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(200);

// `--prepare <input> <folder>`: makes an input of the benchmarks in a process of its own.
bool prepare(const QString& what, const QString& folder)
{
    if (what.startsWith(QStringLiteral("package-")))
        return writePackage(what.mid(8).toInt(), folder);
    if (what.startsWith(QStringLiteral("rebuilt-")))
        return writeRebuiltDatabase(what.mid(8).toInt(), folder);
    if (what == QStringLiteral("large"))
        return writeLargeTransaction(folder);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant-bench"));
    if (int code = 0; bench::isPrepareRun(argc, argv, prepare, &code))
        return code;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
