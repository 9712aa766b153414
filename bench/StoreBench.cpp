// The object store against the same work done directly with SQLite's C API on the same tables:
// inserting 100,000 document-like records in one save (by the root context, and by a child writing
// to the store itself), fetching the non-deleted records of one contact sorted by date, and
// counting with a predicate. The filled database the fetches and counts read is made by a separate
// run of this program, so every benchmark holds only its own work; every file is removed at the end.
#include "BenchSupport.h"

#include "store/ManagedObjectContext.h"
#include "store/ManagedObjectModel.h"
#include "store/PersistentStore.h"
#include "store/Predicate.h"

#include "foundation/Decimal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRecords = 100000;
constexpr int kContacts = 1000;

ManagedObjectModelPtr bundledModel()
{
    static const ManagedObjectModelPtr model = [] {
        auto m =
            ManagedObjectModel::fromFile(ManagedObjectModel::modelPathInBundle(ManagedObjectModel::mainBundlePath()));
        if (!m)
            std::fprintf(stderr, "model: %s\n", qPrintable(m.error().description));
        return m.value_or(nullptr);
    }();
    return model;
}

// The values of record i, the same for both sides.
struct Values
{
    QString uid, title, contact, category, currency, notes;
    qint64 dateMs, createdMs;
    Decimal gross, amount, tax;
    bool deleted, archived, busy, confirmed;

    explicit Values(int i)
        : uid(QStringLiteral("01HZX5E4R3W6ZK0D3Q%1").arg(i, 8, 10, QLatin1Char('0'))),
          title(QStringLiteral("Invoice %1 from the stationer's").arg(i)),
          contact(QStringLiteral("contact-%1").arg(i % kContacts)),
          category(QStringLiteral("category-%1").arg(i % 37)),
          currency(QStringLiteral("EUR")),
          notes(i % 5 == 0 ? QStringLiteral("paid in cash") : QString()),
          dateMs(1704067200000LL + qint64(i) * 3600000LL),
          createdMs(1704067200000LL + i),
          gross(Decimal(qint64(i) * 137, -2, false)),
          amount(Decimal(qint64(i) * 137, -2, false)),
          tax(Decimal(qint64(i) * 19, -2, false)),
          deleted(i % 10 == 3),
          archived(i % 17 == 0),
          busy(i % 50 == 1),
          confirmed(i % 2 == 0)
    {
    }
};

void fillRecord(ManagedObject* o, const Values& v)
{
    o->setValue(QStringLiteral("uid"), v.uid);
    o->setValue(QStringLiteral("title"), v.title);
    o->setValue(QStringLiteral("contact"), v.contact);
    o->setValue(QStringLiteral("category"), v.category);
    o->setValue(QStringLiteral("currencyCode"), v.currency);
    if (!v.notes.isEmpty())
        o->setValue(QStringLiteral("notes"), v.notes);
    o->setValue(QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(v.dateMs, QTimeZone::utc()));
    o->setValue(QStringLiteral("dateCreated"), QDateTime::fromMSecsSinceEpoch(v.createdMs, QTimeZone::utc()));
    o->setValue(QStringLiteral("gross"), QVariant::fromValue(v.gross));
    o->setValue(QStringLiteral("amount"), QVariant::fromValue(v.amount));
    o->setValue(QStringLiteral("tax"), QVariant::fromValue(v.tax));
    o->setValue(QStringLiteral("deleted_"), v.deleted);
    o->setValue(QStringLiteral("archived"), v.archived);
    o->setValue(QStringLiteral("busy"), v.busy);
    o->setValue(QStringLiteral("confirmed"), v.confirmed);
}

// A store file with the 100,000 records at `folder`/filled.sqlite.
bool writeFilledDatabase(const QString& folder)
{
    auto store = PersistentStore::open(folder + QStringLiteral("/filled.sqlite"), bundledModel());
    if (!store)
        return false;
    auto context = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, store.value());
    for (int i = 0; i < kRecords; ++i)
        fillRecord(context->insertNewObject(QStringLiteral("DocumentSchema")), Values(i));
    return context->save().ok();
}

// The filled store file, made once by a separate run of this program.
QString filledDatabase()
{
    return bench::preparedInput(QStringLiteral("filled")) + QStringLiteral("/filled.sqlite");
}

// The DDL of the document table and its indexes as the store writes them into a new, empty file.
QList<QByteArray> documentSchemaDdl()
{
    QList<QByteArray> out;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.sqlite"));
    if (!PersistentStore::open(path, bundledModel()))
        return out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT sql FROM sqlite_master WHERE tbl_name = 'DocumentSchema' AND sql IS NOT NULL ORDER BY type DESC",
        -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        out.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The collation the decimal columns are declared with, for the direct connection.
int decimalCollation(void*, int na, const void* a, int nb, const void* b)
{
    const auto c = Decimal::fromString(QString::fromLatin1(static_cast<const char*>(a), na))
                   <=> Decimal::fromString(QString::fromLatin1(static_cast<const char*>(b), nb));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

sqlite3* openDirect(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_create_collation_v2(db, "ZQDECIMAL", SQLITE_UTF8, nullptr, decimalCollation, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr); // as the store sets it
    return db;
}

void bindText(sqlite3_stmt* s, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------------------------------------

void BM_StoreInsert100k(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        PersistentStorePtr store =
            PersistentStore::open(dir.filePath(QStringLiteral("insert.sqlite")), bundledModel()).value();
        auto context = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, store);
        for (int i = 0; i < kRecords; ++i)
            fillRecord(context->insertNewObject(QStringLiteral("DocumentSchema")), Values(i));
        if (!context->save())
            state.SkipWithError("save failed");
        context.reset();
        store.reset();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same records made in a private child of the main context and written by the child itself,
// as a rebuild writes them: the main context is only told, it takes in nothing.
void BM_StoreChildInsertDirectly100k(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        PersistentStorePtr store =
            PersistentStore::open(dir.filePath(QStringLiteral("insert.sqlite")), bundledModel()).value();
        auto main = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, store);
        auto child = main->zqPrivateMOC();
        bool saved = false;
        child->performAndWait([&] {
            for (int i = 0; i < kRecords; ++i)
                fillRecord(child->insertNewObject(QStringLiteral("DocumentSchema")), Values(i));
            saved = child->saveDirectlyToStore().ok();
        });
        if (!saved || !main->registeredObjects().isEmpty())
            state.SkipWithError("save failed");
        child.reset();
        main.reset();
        store.reset();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SqliteInsert100k(benchmark::State& state)
{
    const auto ddl = documentSchemaDdl();
    for (auto _ : state) {
        QTemporaryDir dir;
        sqlite3* db = openDirect(dir.filePath(QStringLiteral("direct.sqlite")));
        for (const QByteArray& statement : ddl)
            sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(
            db,
            "INSERT INTO \"DocumentSchema\" (Z_PK, \"uid\", \"title\", \"contact\", \"category\", \"currencyCode\", "
            "\"notes\", \"date\", \"dateCreated\", \"gross\", \"amount\", \"tax\", \"deleted_\", \"archived\", "
            "\"busy\", \"confirmed\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            const Values v(i);
            sqlite3_bind_int64(s, 1, i + 1);
            bindText(s, 2, v.uid);
            bindText(s, 3, v.title);
            bindText(s, 4, v.contact);
            bindText(s, 5, v.category);
            bindText(s, 6, v.currency);
            if (v.notes.isEmpty())
                sqlite3_bind_null(s, 7);
            else
                bindText(s, 7, v.notes);
            sqlite3_bind_int64(s, 8, v.dateMs);
            sqlite3_bind_int64(s, 9, v.createdMs);
            bindText(s, 10, v.gross.toString());
            bindText(s, 11, v.amount.toString());
            bindText(s, 12, v.tax.toString());
            sqlite3_bind_int(s, 13, v.deleted);
            sqlite3_bind_int(s, 14, v.archived);
            sqlite3_bind_int(s, 15, v.busy);
            sqlite3_bind_int(s, 16, v.confirmed);
            if (sqlite3_step(s) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// ---------------------------------------------------------------------------------------------

void BM_StoreFetchContactByDate(benchmark::State& state)
{
    PersistentStorePtr store = PersistentStore::open(filledDatabase(), bundledModel()).value();
    qint64 rows = 0;
    int contact = 0;
    for (auto _ : state) {
        // A fresh context each time, so that the objects are made from the rows as on first use.
        auto context = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, store);
        FetchRequest request(QStringLiteral("DocumentSchema"),
                             Predicate::parse(QStringLiteral("(deleted_ <> TRUE) AND contact == %@"),
                                              {QStringLiteral("contact-%1").arg(contact++ % kContacts)}));
        request.sortDescriptors = {SortDescriptor(QStringLiteral("date"))};
        auto result = context->executeFetchRequest(request);
        rows += result ? result->size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows) / double(state.iterations());
}

void BM_SqliteFetchContactByDate(benchmark::State& state)
{
    sqlite3* db = openDirect(filledDatabase());
    sqlite3_stmt* s = nullptr;
    // Every column, read into values, as the store does.
    sqlite3_prepare_v3(
        db, "SELECT * FROM \"DocumentSchema\" WHERE \"deleted_\" IS NOT 1 AND \"contact\" = ? ORDER BY \"date\", Z_PK",
        -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    const int columns = sqlite3_column_count(s);
    qint64 rows = 0;
    int contact = 0;
    for (auto _ : state) {
        bindText(s, 1, QStringLiteral("contact-%1").arg(contact++ % kContacts));
        std::vector<std::vector<QVariant>> result;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<QVariant> row(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: row[size_t(c)] = qint64(sqlite3_column_int64(s, c)); break;
                case SQLITE_FLOAT: row[size_t(c)] = sqlite3_column_double(s, c); break;
                case SQLITE_TEXT:
                    row[size_t(c)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                       sqlite3_column_bytes(s, c));
                    break;
                case SQLITE_BLOB:
                    row[size_t(c)] =
                        QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c));
                    break;
                default: break;
                }
            }
            result.push_back(std::move(row));
        }
        sqlite3_reset(s);
        rows += qint64(result.size());
        benchmark::DoNotOptimize(result);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.counters["rows"] = double(rows) / double(state.iterations());
}

// ---------------------------------------------------------------------------------------------

void BM_StoreCount(benchmark::State& state)
{
    PersistentStorePtr store = PersistentStore::open(filledDatabase(), bundledModel()).value();
    auto context = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, store);
    qint64 n = 0;
    for (auto _ : state) {
        FetchRequest request(
            QStringLiteral("DocumentSchema"),
            Predicate::parse(QStringLiteral("(deleted_ <> TRUE AND archived <> TRUE) AND busy <> TRUE")));
        n = context->countForFetchRequest(request).value_or(-1);
        benchmark::DoNotOptimize(n);
    }
    state.counters["count"] = double(n);
}

void BM_SqliteCount(benchmark::State& state)
{
    sqlite3* db = openDirect(filledDatabase());
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(db,
                       "SELECT COUNT(*) FROM \"DocumentSchema\" WHERE \"deleted_\" IS NOT ? AND \"archived\" IS NOT ? "
                       "AND \"busy\" IS NOT ?",
                       -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    qint64 n = 0;
    for (auto _ : state) {
        sqlite3_bind_int(s, 1, 1);
        sqlite3_bind_int(s, 2, 1);
        sqlite3_bind_int(s, 3, 1);
        if (sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.counters["count"] = double(n);
}

} // namespace

BENCHMARK(BM_StoreInsert100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreChildInsertDirectly100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteInsert100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreFetchContactByDate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFetchContactByDate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCount)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto prepare = [](const QString& what, const QString& folder) {
        return what == QStringLiteral("filled") && writeFilledDatabase(folder);
    };
    if (int code = 0; bench::isPrepareRun(argc, argv, prepare, &code))
        return code;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
