// The sync engine's two heavy paths: rebuilding a computer's store from a package that holds
// 100,000 change records (beside inserting the rows it writes into the same tables directly through
// SQLite, and the records' main values into a narrow table as a lower bound), and writing the
// transaction of one save that changed 1,000 documents.
#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncOperation.h"
#include "sync/SyncTransaction.h"

#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"
#include "model/ModelStore.h"

#include "store/SqliteFunctions.h"

#include "foundation/AtomicFile.h"
#include "foundation/DistributedFile.h"
#include "foundation/Identifiers.h"
#include "foundation/OperationQueue.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int kRecords = 100000;
constexpr int kRecordsPerFile = 1000;
const QString kClient = QStringLiteral("ffffffffffffffffffffffffff");

class BenchHost : public SyncLibraryHost
{
public:
    QString package;
    ManagedObjectContextPtr moc;
    QString packagePath() const override { return package; }
    ManagedObjectContextPtr mainContext() const override { return moc; }
};

// Work that hops to the main thread runs on a worker while the main loop turns.
void runWhileLooping(const std::function<void()>& fn)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fn();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    worker.join();
}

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

// A package whose one client wrote 100,000 document records in files of 1,000.
const QString& packageWith100k()
{
    static QTemporaryDir dir;
    static const QString package = [] {
        const QString path = dir.filePath(QStringLiteral("Library.papyrant"));
        QDir().mkpath(path);
        if (!writeNewInfoFile(infoFileURL(path), zqUUID(), kClient, zqUUID()))
            qFatal("the benchmark package could not be written");
        const QString folder = path + QStringLiteral("/transactions/") + kClient;
        for (int file = 0; file < kRecords / kRecordsPerFile; ++file) {
            QVariantList records;
            for (int i = 0; i < kRecordsPerFile; ++i)
                records.append(changeRecord(file * kRecordsPerFile + i));
            const QString target = zqDistributedFileURL(folder, file, false, QStringLiteral(".dat"));
            if (!zqWriteFileAtomically(target, encodeTransaction(records, 1700000000)))
                std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
        }
        return path;
    }();
    return package;
}

// One fresh build of a computer's store from `package` into `dataFolder`.
class Rebuild
{
public:
    Rebuild(const QString& package, const QString& dataFolder)
    {
        m_host.package = package;
        m_engine = SyncDataObserverCRDT::create(m_host, true, dataFolder);
        m_host.moc = zqSetupStore(m_engine->localDatabaseUrl(), std::make_shared<AppWorkspace>());
        m_engine->addObservers();
    }
    ~Rebuild()
    {
        runWhileLooping([&] { m_engine->queue().waitUntilAllOperationsAreFinished(); });
        m_engine->stop();
    }
    Rebuild(const Rebuild&) = delete;
    Rebuild& operator=(const Rebuild&) = delete;

    // True when the read pass's save succeeded.
    bool run()
    {
        bool saved = false;
        runWhileLooping([&] {
            SyncOperation operation(m_engine);
            operation.main();
            saved = operation.saved();
        });
        return saved;
    }
    qint64 documentCount() const { return m_host.moc->zqCount(QStringLiteral("DocumentSchema")); }
    QString databasePath() const { return m_engine->localDatabaseUrl(); }

private:
    BenchHost m_host;
    std::shared_ptr<SyncDataObserverCRDT> m_engine; // goes before the host's context
};

void BM_RebuildStoreFromPackage100k(benchmark::State& state)
{
    const QString package = packageWith100k();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir data;
        auto rebuild = std::make_unique<Rebuild>(package, data.path());
        state.ResumeTiming();
        const bool saved = rebuild->run();
        state.PauseTiming();
        if (!saved || rebuild->documentCount() != kRecords)
            state.SkipWithError("the rebuild did not give every record");
        rebuild.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The rows a rebuild wrote, table by table, and the statements that make the store's tables and
// indexes: the direct insert below writes exactly these rows into exactly these tables.
struct StoreRows
{
    QList<QByteArray> schema;
    struct Table
    {
        QByteArray name;
        int columns = 0;
        std::vector<sqlite3_value*> values; // row after row
    };
    std::vector<Table> tables;
};

const StoreRows& rowsOfARebuild()
{
    static QTemporaryDir data;
    static const StoreRows rows = [] {
        StoreRows out;
        QString path;
        {
            Rebuild rebuild(packageWith100k(), data.path());
            if (!rebuild.run()) {
                std::fprintf(stderr, "the rebuild for the direct insert failed\n");
                return out;
            }
            path = rebuild.databasePath();
        }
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
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < table.columns; ++c)
                    table.values.push_back(sqlite3_value_dup(sqlite3_column_value(s, c)));
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return out;
    }();
    return rows;
}

// The same rows as the rebuild writes, into the same tables with the same indexes and journal
// settings, straight through SQLite: what the rebuild is measured against.
void BM_SqliteInsertStoreRows100k(benchmark::State& state)
{
    const StoreRows& rows = rowsOfARebuild();
    std::size_t documents = 0;
    for (const StoreRows::Table& table : rows.tables)
        documents += table.values.size() / std::size_t(std::max(table.columns, 1));
    if (documents < std::size_t(kRecords)) {
        state.SkipWithError("the rebuild did not give every record");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("direct.sqlite")).toUtf8().constData(), &db);
        registerStoreFunctions(db); // the decimal columns' collation
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768", nullptr,
                     nullptr, nullptr);
        for (const QByteArray& sql : rows.schema)
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const StoreRows::Table& table : rows.tables) {
            QByteArray sql = "INSERT INTO \"" + table.name + "\" VALUES (?";
            for (int c = 1; c < table.columns; ++c)
                sql += ",?";
            sql += ')';
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
            for (std::size_t at = 0; at < table.values.size(); at += std::size_t(table.columns)) {
                for (int c = 0; c < table.columns; ++c)
                    sqlite3_bind_value(insert, c + 1, table.values[at + std::size_t(c)]);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        std::size_t written = 0;
        for (const StoreRows::Table& table : rows.tables) {
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM \"" + table.name + '"', -1, &count, nullptr);
            if (sqlite3_step(count) == SQLITE_ROW)
                written += std::size_t(sqlite3_column_int64(count, 0));
            sqlite3_finalize(count);
        }
        sqlite3_close(db);
        if (written != documents) {
            state.SkipWithError("the direct insert did not write every row");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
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
    host.moc = zqSetupStore(engine->localDatabaseUrl(), std::make_shared<AppWorkspace>());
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

} // namespace

BENCHMARK(BM_RebuildStoreFromPackage100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteInsertStoreRows100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteInsertNarrowRows100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteTransactionOfASaveOf1000Documents)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant-bench"));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
