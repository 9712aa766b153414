// The library window on a library of 50,000 documents made by the sample-data script, its database
// present: opening it until the list shows its first rows, each keystroke of a search until the
// list holds the matching rows, switching nodes, counting the badges of the whole tree and the
// dashboard's summary of every document, each round by round beside the same fetch, count or sums
// done directly in SQLite (the same statements over the same file: every live column read, the
// same sort); filling the list beside a plain Qt table over the same rows; the dashboard following
// a selection change; and the memory of the open window. The library is made by a separate run of
// this program, so no figure holds its making.
#include "BenchSupport.h"

#include "import/ImportAttachment.h"
#include "import/QYImport.h"
#include "import/script/JavascriptFakeAPI.h"
#include "library/LibraryServicesBridge.h"
#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"
#include "library/SampleLibrary.h"
#include "model/DocumentSchema.h"
#include "model/SyncServices.h"
#include "store/BoundPredicate.h"
#include "store/ManagedObjectContext.h"
#include "store/ManagedObjectModel.h"
#include "store/SqliteFunctions.h"
#include "store/StorageValue.h"
#include "sync/SyncDeviceId.h"
#include "window/DashboardSnapshot.h"
#include "window/DashboardSummary.h"
#include "window/DocumentListModel.h"
#include "window/DocumentListQuery.h"
#include "window/LibraryWindow.h"
#include "window/MainViewController.h"
#include "window/QYDashboardViewController.h"
#include "window/QYTreeFactory.h"
#include "window/SourceTreeModel.h"
#include "window/TreeInputReader.h"

#include "foundation/Identifiers.h"
#include "foundation/JsonWriter.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

constexpr int kDocuments = 50000;
const QString kPackageName = QStringLiteral("Bench.papyrant");

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 120000)
{
    return bench::pumpUntil(condition, timeoutMs);
}

StateCreate libraryState()
{
    StateCreate state;
    state.currency = QStringLiteral("EUR");
    state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
    state.taxRates.insert(QStringLiteral("7"), TaxRate{7});
    return state;
}

// An opened library, after its first sync.
QYTabrinoLibraryPtr openLibrary(const QString& folder, bool waitForSync = true)
{
    QYTabrinoLibrary::Options options;
    options.dataFolder = folder + QStringLiteral("/data");
    auto library = QYTabrinoLibrary::create(options);
    bool synced = false;
    const int token = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                      [&](const Notification&) { synced = true; });
    const auto opened = library->read(folder + u'/' + kPackageName);
    if (!opened) {
        std::fprintf(stderr, "opening failed: %s\n", qPrintable(opened.error().localizedDescription()));
        NotificationCenter::defaultCenter().removeObserver(token);
        return nullptr;
    }
    if (waitForSync && !pumpUntil([&] { return synced; }))
        std::fprintf(stderr, "the first sync did not end\n");
    NotificationCenter::defaultCenter().removeObserver(token);
    return library;
}

// `--prepare library <folder>`: the sample-data script's documents in a new package, opened once
// so that the per-device database is built; the invoices to render are left out.
bool makeLibrary(const QString& folder, int documents = kDocuments)
{
    const QString package = folder + u'/' + kPackageName;
    const StateCreate state = libraryState();
    if (!NewLibraryCreator::preparePackageFolder(package))
        return false;
    QElapsedTimer timer;
    timer.start();
    const auto source = [](int count, const QString& currency, const QList<double>& rates) {
        JavascriptFakeAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR), std::chrono::minutes(10), QStringLiteral("de"));
        return api.createFakeContent(count, currency, rates);
    };
    if (!generateFakeData(package, state.currency, state.taxRates,
                          NewLibraryCreator::initialChanges(state, currentDeviceId()), source, documents))
        return false;
    QFile::remove(package + u'/' + SampleLibrary::kListFileName);
    std::fprintf(stderr, "sample data of %d documents made in %.1f s\n", documents, timer.elapsed() / 1e3);
    timer.restart();
    QYTabrinoLibraryPtr library = openLibrary(folder);
    if (!library)
        return false;
    const qint64 count = library->moc()->zqCount(QStringLiteral("DocumentSchema"));
    library->close();
    std::fprintf(stderr, "database of %lld documents built in %.1f s\n", count, timer.elapsed() / 1e3);
    return count == documents;
}

// `--prepare library0 <folder>`: a new library without documents, opened once.
bool makeEmptyLibrary(const QString& folder)
{
    if (!NewLibraryCreator::createNewLibrary(folder + u'/' + kPackageName, libraryState()))
        return false;
    QYTabrinoLibraryPtr library = openLibrary(folder);
    if (!library)
        return false;
    library->close();
    return true;
}

QString emptyLibraryFolder()
{
    return bench::preparedInput(QStringLiteral("library0"));
}

// The library made once per run, or the one the environment names ("PAPYRANT_BENCH_LIBRARY", a
// folder made by `--prepare library <folder>`), so that builds can be set against each other on
// the same files.
QString libraryFolder()
{
    const QString given = qEnvironmentVariable("PAPYRANT_BENCH_LIBRARY");
    return given.isEmpty() ? bench::preparedInput(QStringLiteral("library")) : given;
}

QString databasePath(const QString& folder)
{
    QDirIterator it(folder + QStringLiteral("/data"), {QStringLiteral("*.sqlite")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

const QHash<int, QStringList>& periodNames()
{
    static const QHash<int, QStringList> names = [] {
        QHash<int, QStringList> n;
        for (int m = 1; m <= 12; ++m)
            n[1].append(QStringLiteral("M%1").arg(m));
        n[3] = {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")};
        return n;
    }();
    return names;
}

// The node of all documents, which every window of these benchmarks measures.
const QString kMeasuredNode = QStringLiteral("all");

// A new window opens on the node selected last, which a run before (an import selects its recent
// documents) may have left in the settings: each window here opens on the node it measures.
void openOnMeasuredNode()
{
    UserDefaults::standard().setValue(QStringLiteral("QYOutlineSelection"), kMeasuredNode);
    UserDefaults::standard().synchronize();
}

// The window over an open library, as the program shows it once the first sync has ended.
struct OpenWindow
{
    QYTabrinoLibraryPtr library;
    std::unique_ptr<LibraryWindow> window;

    // The first rows are shown (the first screenful may come before the others are fetched).
    bool listed() const { return window->documents()->rowCount() > 0; }
    bool settled() const
    {
        return window->controller()->treesApplied() > 0 && !window->controller()->isBuilding()
               && !window->documents()->isLoading();
    }
    void close()
    {
        window.reset();
        if (library)
            library->close();
        library.reset();
        QCoreApplication::processEvents();
    }
};

// Where the opening's time goes: the library up to its first sync, the first tree, the first rows.
struct OpeningPhases
{
    double library = 0, window = 0, tree = 0, rows = 0;
    double allRows = 0; // from the first rows until every row of the node is listed
};

// Seconds from opening the package to the first rows of the list. `ofTheLibrary`: the window of
// the open library, as the program makes it (its dashboard sums the documents), else over its
// store alone.
double openUntilFirstRows(const QString& folder, OpenWindow& open, OpeningPhases* phases = nullptr,
                          bool ofTheLibrary = false)
{
    QElapsedTimer timer;
    timer.start();
    open.library = openLibrary(folder);
    if (!open.library)
        return -1;
    const double library = timer.nsecsElapsed() / 1e9;
    openOnMeasuredNode();
    open.window = ofTheLibrary ? std::make_unique<LibraryWindow>(open.library, periodNames())
                               : std::make_unique<LibraryWindow>(open.library->moc(), periodNames());
    open.window->show();
    const double window = timer.nsecsElapsed() / 1e9;
    open.window->finishLoading();
    if (!pumpUntil([&] { return open.window->controller()->treesApplied() > 0; }))
        return -1;
    const double tree = timer.nsecsElapsed() / 1e9;
    if (!pumpUntil([&] { return open.listed(); }))
        return -1;
    const double all = timer.nsecsElapsed() / 1e9;
    if (open.window->selectedNodeUid() != kMeasuredNode) {
        std::fprintf(stderr, "the window opened on %s\n", qPrintable(open.window->selectedNodeUid()));
        return -1;
    }
    if (phases) {
        phases->library += library;
        phases->window += window - library;
        phases->tree += tree - window;
        phases->rows += all - tree;
        if (!pumpUntil([&] { return !open.window->documents()->isLoading(); }))
            return -1;
        phases->allRows += timer.nsecsElapsed() / 1e9 - all;
    }
    return all;
}

// --- the SQLite side ---

struct Sqlite
{
    sqlite3* db = nullptr;
    explicit Sqlite(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        registerStoreFunctions(db);
    }
    ~Sqlite() { sqlite3_close(db); }

    // Runs the statement and hands each row to `onRow`; the number of rows.
    qint64 each(const QString& sql, const std::function<void(sqlite3_stmt*)>& onRow,
                const QVariantList& bindings = {}) const
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s in %s\n", sqlite3_errmsg(db), qPrintable(sql));
            return -1;
        }
        QList<QByteArray> texts; // kept until the statement ends
        for (int i = 0; i < bindings.size(); ++i) {
            const QVariant& v = bindings[i];
            switch (v.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::Bool: sqlite3_bind_int64(stmt, i + 1, v.toLongLong()); break;
            case QMetaType::Double: sqlite3_bind_double(stmt, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray:
                texts.append(v.toByteArray());
                sqlite3_bind_blob(stmt, i + 1, texts.last().constData(), int(texts.last().size()), SQLITE_STATIC);
                break;
            default:
                if (!v.isValid()) {
                    sqlite3_bind_null(stmt, i + 1);
                    break;
                }
                texts.append(v.toString().toUtf8());
                sqlite3_bind_text(stmt, i + 1, texts.last().constData(), int(texts.last().size()), SQLITE_STATIC);
            }
        }
        qint64 rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            onRow(stmt);
        }
        sqlite3_finalize(stmt);
        return rows;
    }

    // Reads every column of the row as text, bytes or number.
    static qint64 readAll(sqlite3_stmt* stmt)
    {
        qint64 bytes = 0;
        for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_TEXT: bytes += text(stmt, c).size(); break;
            case SQLITE_BLOB:
                bytes +=
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c))
                        .size();
                break;
            default: bytes += sqlite3_column_int64(stmt, c); break;
            }
        }
        return bytes;
    }

    static QString text(sqlite3_stmt* stmt, int column)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    }

    // Runs the statement and reads every column of every row; the number of rows.
    qint64 run(const QString& sql, const QVariantList& bindings = {}) const
    {
        qint64 bytes = 0;
        const qint64 rows = each(
            sql, [&](sqlite3_stmt* stmt) { bytes += readAll(stmt); }, bindings);
        benchmark::DoNotOptimize(bytes);
        return rows;
    }
    qint64 count(const QString& where, const QVariantList& bindings) const
    {
        return run(QStringLiteral("SELECT count(*) FROM \"DocumentSchema\" WHERE ") + where, bindings);
    }
};

const EntityDescription& documentEntity()
{
    static const ManagedObjectModelPtr model =
        ManagedObjectModel::fromFile(ManagedObjectModel::modelPathInBundle(ManagedObjectModel::mainBundlePath()))
            .value_or(nullptr);
    return *model->entity(QStringLiteral("DocumentSchema"));
}

// The rows of a node as the list fetches them: every column of the matching documents in the
// node's order, and the titles the rows show.
qint64 directFetch(const Sqlite& db, const PredicatePtr& predicate, const QList<SortDescriptor>& sorting)
{
    const auto sql = predicate->toSql(documentEntity());
    if (!sql)
        return -1;
    QStringList order;
    for (const SortDescriptor& s : sorting)
        order.append(storagevalue::quotedIdentifier(s.key)
                     + (s.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    for (const char* entity : {"ContactSchema", "CategorySchema", "TagSchema"})
        db.run(QStringLiteral("SELECT \"uid\", \"title\" FROM \"%1\" WHERE \"deleted_\" IS NOT 1")
                   .arg(QLatin1String(entity)));
    return db.run(QStringLiteral("SELECT * FROM \"DocumentSchema\" WHERE ") + sql->where
                      + (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(u',')),
                  sql->bindings);
}

// A search as SQLite would do it alone: the words in the same texts (the titles of contact,
// category and tags by join), case-insensitive, over the live documents.
qint64 directSearch(const Sqlite& db, const QString& word)
{
    static const QString sql =
        QStringLiteral("SELECT d.* FROM \"DocumentSchema\" d"
                       " LEFT JOIN \"ContactSchema\" c ON c.\"uid\" = d.\"contact\""
                       " LEFT JOIN \"CategorySchema\" k ON k.\"uid\" = d.\"category\""
                       " WHERE d.\"deleted_\" IS NOT 1 AND d.\"archived\" IS NOT 1 AND ("
                       "d.\"content\" LIKE ?1 OR d.\"notes\" LIKE ?1 OR d.\"title\" LIKE ?1 OR d.\"name\" LIKE ?1"
                       " OR d.\"currencyCode\" LIKE ?1 OR k.\"title\" LIKE ?1 OR c.\"title\" LIKE ?1"
                       " OR EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(CAST(d.\"tagsJson\" AS TEXT))"
                       " THEN CAST(d.\"tagsJson\" AS TEXT) ELSE '{}' END) j JOIN \"TagSchema\" t ON t.\"uid\" = j.key"
                       " WHERE j.value = 1 AND t.\"title\" LIKE ?1))"
                       " ORDER BY d.\"date\" ASC");
    return db.run(sql, {u'%' + word + u'%'});
}

void report(benchmark::State& state, const char* ours, double oursSeconds, const char* sqlite, double sqliteSeconds,
            double rounds)
{
    rounds = std::max(rounds, 1.0);
    state.counters[ours] = oursSeconds * 1e3 / rounds;
    state.counters[sqlite] = sqliteSeconds * 1e3 / rounds;
    state.counters["ratio"] = sqliteSeconds > 0 ? oursSeconds / sqliteSeconds : 0;
}

// Opening the package until the window lists the first rows (goal: 1 s), against opening the
// database and fetching the same rows in SQLite.
void BM_OpenUntilFirstRows(benchmark::State& state)
{
    const QString folder = libraryFolder();
    const QString database = databasePath(folder);
    double window = 0, direct = 0;
    OpeningPhases phases;
    for (auto _ : state) {
        OpenWindow open;
        const double seconds = openUntilFirstRows(folder, open, &phases);
        if (seconds < 0) {
            state.SkipWithError("the window listed no rows");
            break;
        }
        const qint64 rows = open.window->documents()->rowCount();
        open.close();
        window += seconds;
        QElapsedTimer timer;
        timer.start();
        {
            Sqlite db(database);
            const qint64 found = directFetch(db, QYTreeFactory::liveFilter(), {SortDescriptor(QStringLiteral("date"))});
            if (found != rows) {
                std::fprintf(stderr, "the window listed %lld rows, SQLite found %lld\n", rows, found);
                state.SkipWithError("SQLite found other rows");
            }
        }
        direct += timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
    report(state, "window_ms", window, "sqlite_ms", direct, double(state.iterations()));
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["library_ms"] = phases.library * 1e3 / rounds;
    state.counters["window_new_ms"] = phases.window * 1e3 / rounds;
    state.counters["tree_ms"] = phases.tree * 1e3 / rounds;
    state.counters["rows_ms"] = phases.rows * 1e3 / rounds;
    state.counters["all_rows_more_ms"] = phases.allRows * 1e3 / rounds;
}

// The list's fetch of the node of all documents alone (every row made, its search texts folded),
// in a private context of an open library, against the same fetch in SQLite.
void BM_ListFetch(benchmark::State& state)
{
    const QString folder = libraryFolder();
    QYTabrinoLibraryPtr library = openLibrary(folder);
    if (!library) {
        state.SkipWithError("the library did not open");
        return;
    }
    Sqlite db(databasePath(folder));
    DocumentListQuery query;
    query.node = QYTreeFactory::liveFilter();
    query.sorting = {SortDescriptor(QStringLiteral("date"))};
    const std::atomic<bool> cancelled{false};
    double ours = 0, direct = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto context = library->moc()->zqPrivateMOC();
        qint64 rows = 0;
        context->performAndWait([&] {
            const auto fetched = query.fetch(*context, cancelled);
            rows = fetched ? fetched->size() : -1;
        });
        const double seconds = timer.nsecsElapsed() / 1e9;
        ours += seconds;
        timer.restart();
        if (directFetch(db, query.node, query.sorting) != rows)
            state.SkipWithError("SQLite found other rows");
        direct += timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
    report(state, "ours_ms", ours, "sqlite_ms", direct, double(state.iterations()));
    library->close();
}

// The plain list over the same rows: the live documents fetched in SQLite in the list's order
// (every column read, the contacts' titles beside), their four shown texts put into a Qt item
// model, and a table view over it shown until it has laid out. Seconds; the rows in `rows`.
// `whileShown` runs before the list goes.
double plainListFill(const QString& database, qint64& rows, const std::function<void()>& whileShown = {})
{
    QElapsedTimer timer;
    timer.start();
    Sqlite db(database);
    QHash<QString, QString> contacts;
    db.each(QStringLiteral("SELECT \"uid\", \"title\" FROM \"ContactSchema\" WHERE \"deleted_\" IS NOT 1"),
            [&](sqlite3_stmt* stmt) { contacts.insert(Sqlite::text(stmt, 0), Sqlite::text(stmt, 1)); });
    const auto sql = QYTreeFactory::liveFilter()->toSql(documentEntity());
    if (!sql)
        return -1;
    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Title"), QStringLiteral("Contact"), QStringLiteral("Date"), QStringLiteral("Amount")});
    const QLocale locale;
    int title = -1, contact = -1, date = -1, gross = -1, currency = -1;
    QList<QList<QStandardItem*>> items;
    db.each(QStringLiteral("SELECT * FROM \"DocumentSchema\" WHERE ") + sql->where
                + QStringLiteral(" ORDER BY \"date\" ASC"),
            [&](sqlite3_stmt* stmt) {
                if (title < 0)
                    for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) {
                        const QByteArray name = sqlite3_column_name(stmt, c);
                        title = name == "title" ? c : title;
                        contact = name == "contact" ? c : contact;
                        date = name == "date" ? c : date;
                        gross = name == "gross" ? c : gross;
                        currency = name == "currencyCode" ? c : currency;
                    }
                benchmark::DoNotOptimize(Sqlite::readAll(stmt)); // every column, as the list reads every value it keeps
                const QDateTime when = sqlite3_column_type(stmt, date) == SQLITE_NULL
                                           ? QDateTime()
                                           : QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt, date));
                const QString amount = sqlite3_column_type(stmt, gross) == SQLITE_NULL
                                           ? QString()
                                           : locale.toString(Sqlite::text(stmt, gross).toDouble(), 'f', 2) + u' '
                                                 + Sqlite::text(stmt, currency);
                auto* right = new QStandardItem(amount);
                right->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                items.append(
                    {new QStandardItem(Sqlite::text(stmt, title)),
                     new QStandardItem(contacts.value(Sqlite::text(stmt, contact))),
                     new QStandardItem(when.isValid() ? locale.toString(when.toLocalTime().date(), QLocale::ShortFormat)
                                                      : QString()),
                     right});
            });
    for (QList<QStandardItem*>& row : items)
        model.appendRow(row);
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    rows = model.rowCount();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (whileShown)
        whileShown();
    return seconds;
}

// Filling the list as the window opens: from the first tree (when the list's node is set) until
// every row of the node is listed and laid out, against the plain list over the same rows.
void BM_ListFill(benchmark::State& state)
{
    const QString folder = libraryFolder();
    const QString database = databasePath(folder);
    double window = 0, plain = 0;
    for (auto _ : state) {
        OpenWindow open;
        OpeningPhases phases;
        if (openUntilFirstRows(folder, open, &phases) < 0) {
            state.SkipWithError("the window listed no rows");
            break;
        }
        QCoreApplication::processEvents();
        const double seconds = phases.rows + phases.allRows;
        const qint64 rows = open.window->documents()->rowCount();
        open.close();
        qint64 plainRows = 0;
        const double baseline = plainListFill(database, plainRows);
        if (plainRows != rows) {
            std::fprintf(stderr, "the window listed %lld rows, the plain list %lld\n", rows, plainRows);
            state.SkipWithError("the plain list holds other rows");
        }
        window += seconds;
        plain += baseline;
        state.SetIterationTime(seconds);
    }
    report(state, "window_ms", window, "plain_ms", plain, double(state.iterations()));
}

// The window open with its first tree and rows in, or an error of the benchmark.
bool openSettled(benchmark::State& state, const QString& folder, OpenWindow& open, bool ofTheLibrary = false)
{
    if (openUntilFirstRows(folder, open, nullptr, ofTheLibrary) >= 0 && pumpUntil([&] { return open.settled(); }))
        return true;
    state.SkipWithError("the window listed no rows");
    return false;
}

// A user's edit in the detail of a document in the node of all documents, saved, until the list
// and the tree show it: the document to the trash and back, and its type changed and back (each
// tells the window to update its view), against the same update of the row and a read of it in
// SQLite. Also the fetches of the whole node and the readings of the tree the edits caused (the
// goal: none, the list and the tree follow the save).
void BM_EditInLargeLibrary(benchmark::State& state)
{
    const QString folder = libraryFolder();
    OpenWindow open;
    if (!openSettled(state, folder, open))
        return;
    Sqlite db(databasePath(folder));
    DocumentListModel* list = open.window->documents();
    const QString uid = list->uidAt(list->rowCount() / 2);
    DocumentSchema* document = BaseSchema::zqGetRecord<DocumentSchema>(open.library->moc().get(), uid);
    if (!document) {
        state.SkipWithError("no document to edit");
        return;
    }
    const QVariant type = document->value(QStringLiteral("doctype"));
    struct Edit
    {
        const char* key;
        QVariant value;
        bool listed;
    };
    const Edit edits[] = {{"archived", true, false},
                          {"archived", false, true},
                          {"doctype", QStringLiteral("bench-type"), true},
                          {"doctype", type, true}};
    // Settled twice: the notices a save posts come after it, and may start a fetch of their own.
    const auto settled = [&](bool listed) {
        const auto done = [&] { return open.settled() && (list->rowOfUid(uid) >= 0) == listed; };
        if (!pumpUntil(done))
            return false;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return pumpUntil(done);
    };
    const int fetches = list->wholeFetches();
    const int readings = open.window->controller()->treeReadings();
    double window = 0, direct = 0;
    qint64 count = 0;
    for (auto _ : state) {
        double round = 0;
        for (const Edit& edit : edits) {
            QElapsedTimer timer;
            timer.start();
            document->setValue(QString::fromLatin1(edit.key), edit.value);
            if (!open.library->moc()->zqSaveAndHandleError() || !settled(edit.listed)) {
                state.SkipWithError("the edit did not show");
                return;
            }
            round += timer.nsecsElapsed() / 1e9;
            timer.restart();
            // The floor writes another key of the same row, which the window does not read.
            db.run(QStringLiteral("UPDATE \"DocumentSchema\" SET \"notes\" = ?1 WHERE \"uid\" = ?2"),
                   {QString::number(count), uid});
            db.run(QStringLiteral("SELECT * FROM \"DocumentSchema\" WHERE \"uid\" = ?1"), {uid});
            direct += timer.nsecsElapsed() / 1e9;
            ++count;
        }
        window += round;
        state.SetIterationTime(round / std::size(edits));
    }
    report(state, "edit_ms", window, "sqlite_ms", direct, double(count));
    state.counters["whole_fetches"] = list->wholeFetches() - fetches;
    state.counters["tree_readings"] = open.window->controller()->treeReadings() - readings;
    state.counters["edits"] = double(count);
    open.close();
}

// Each keystroke of a search in the node of all documents until the list holds the matches (goal:
// 50 ms), against the same search in SQLite; the keystrokes of two words, typed and cleared.
void BM_SearchKeystroke(benchmark::State& state)
{
    const QString folder = libraryFolder();
    OpenWindow open;
    if (!openSettled(state, folder, open))
        return;
    Sqlite db(databasePath(folder));
    const QStringList words = {QStringLiteral("rechnung"), QStringLiteral("gmbh")};
    double window = 0, direct = 0, worst = 0;
    qint64 keystrokes = 0;
    for (auto _ : state) {
        for (const QString& word : words) {
            for (int n = 1; n <= word.size(); ++n) {
                QElapsedTimer timer;
                timer.start();
                open.window->setSearchString(word.left(n));
                if (!pumpUntil([&] { return !open.window->documents()->isLoading(); })) {
                    state.SkipWithError("the search did not end");
                    return;
                }
                const double seconds = timer.nsecsElapsed() / 1e9;
                window += seconds;
                worst = std::max(worst, seconds);
                timer.restart();
                directSearch(db, word.left(n));
                direct += timer.nsecsElapsed() / 1e9;
                ++keystrokes;
            }
            open.window->setSearchString(QString());
            pumpUntil([&] { return !open.window->documents()->isLoading(); });
        }
        state.SetIterationTime(window / std::max<qint64>(keystrokes, 1));
    }
    report(state, "window_ms", window, "sqlite_ms", direct, double(keystrokes));
    state.counters["worst_ms"] = worst * 1e3;
    open.close();
}

// Switching from the node of all documents to the unconfirmed ones and back until the list holds
// the node's rows, against the same fetches in SQLite.
void BM_NodeSwitch(benchmark::State& state)
{
    const QString folder = libraryFolder();
    OpenWindow open;
    if (!openSettled(state, folder, open))
        return;
    Sqlite db(databasePath(folder));
    double window = 0, direct = 0;
    qint64 switches = 0;
    for (auto _ : state) {
        for (const QString& uid : {QStringLiteral("filter/inbox"), QStringLiteral("all")}) {
            QElapsedTimer timer;
            timer.start();
            if (!open.window->selectNode(uid) || !pumpUntil([&] { return open.settled(); })) {
                state.SkipWithError("the node did not show");
                return;
            }
            window += timer.nsecsElapsed() / 1e9;
            const QYTreeObjectPtr node = nodeForUID(open.window->tree()->roots(), uid);
            timer.restart();
            if (directFetch(db, node->predicate(), node->sorting()) != open.window->documents()->rowCount())
                state.SkipWithError("SQLite found other rows");
            direct += timer.nsecsElapsed() / 1e9;
            ++switches;
        }
        state.SetIterationTime(window / std::max<qint64>(switches, 1));
    }
    report(state, "window_ms", window, "sqlite_ms", direct, double(switches));
}

// The badge pass of the whole tree with every node badged ("ShowUnconfirmed" on: journal,
// contacts, categories and tags count their unconfirmed documents), in a private context as the
// window counts, against the same counts in SQLite.
void BM_BadgeCountsOfTheWholeTree(benchmark::State& state)
{
    const QString folder = libraryFolder();
    QYTabrinoLibraryPtr library = openLibrary(folder);
    if (!library) {
        state.SkipWithError("the library did not open");
        return;
    }
    const auto context = library->moc()->zqPrivateMOC();
    QList<QYTreeObjectPtr> nodes;
    QElapsedTimer build;
    build.start();
    QYTreeFactory::TreeInput input;
    context->performAndWait(
        [&] { input = readTreeInput(*context, QDateTime::currentDateTimeUtc(), true, periodNames()); });
    const double read = build.nsecsElapsed() / 1e9;
    nodes = QYTreeFactory::generateContent(input);
    state.counters["build_read_ms"] = read * 1e3;
    state.counters["build_nodes_ms"] = build.nsecsElapsed() / 1e6 - read * 1e3;
    state.counters["records"] = double(input.contacts.size() + input.categories.size() + input.tags.size());
    QList<PredicatePtr> badges;
    std::function<void(const QList<QYTreeObjectPtr>&)> collect = [&](const QList<QYTreeObjectPtr>& list) {
        for (const QYTreeObjectPtr& node : list) {
            if (node->badgePredicate())
                badges.append(node->badgePredicate());
            collect(node->children());
        }
    };
    collect(nodes);
    Sqlite db(databasePath(folder));
    double ours = 0, direct = 0;
    for (auto _ : state) {
        BadgeCounts counts;
        QElapsedTimer timer;
        timer.start();
        context->performAndWait([&] {
            counts.countNodes(
                nodes, [&](const PredicatePtr& p) { return context->zqCount(QStringLiteral("DocumentSchema"), p); });
        });
        // As the window's pass ends: the next pass starts without the pages this one cached.
        context->persistentStore()->releaseCachedPages();
        const double seconds = timer.nsecsElapsed() / 1e9;
        ours += seconds;
        timer.restart();
        for (const PredicatePtr& p : badges) {
            const auto sql = p->toSql(documentEntity());
            if (sql)
                db.count(sql->where, sql->bindings);
        }
        direct += timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
    report(state, "tree_ms", ours, "sqlite_ms", direct, double(state.iterations()));
    state.counters["badges"] = double(badges.size());
    library->close();
}

// The tag nodes' counts ("%@ IN zqTagsUIDList" for each tag and "zqTagsUIDList.@count == 0" of
// the live documents) through a private context, against SQLite counting the same with its own
// JSON functions over the stored tag objects.
void BM_TagCounts(benchmark::State& state)
{
    const QString folder = libraryFolder();
    QYTabrinoLibraryPtr library = openLibrary(folder);
    if (!library) {
        state.SkipWithError("the library did not open");
        return;
    }
    const auto context = library->moc()->zqPrivateMOC();
    QStringList tags;
    for (ManagedObject* tag : context->zqFetch(QStringLiteral("TagSchema"), QYTreeFactory::liveFilter()))
        tags.append(tag->value(QStringLiteral("uid")).toString());
    const PredicatePtr live = QYTreeFactory::liveFilter();
    Sqlite db(databasePath(folder));
    static const QString liveSql = QStringLiteral("d.\"deleted_\" IS NOT 1 AND d.\"archived\" IS NOT 1");
    static const QString flags =
        QStringLiteral("json_each(CASE WHEN json_valid(CAST(d.\"tagsJson\" AS TEXT)) THEN CAST(d.\"tagsJson\" AS TEXT)"
                       " ELSE '{}' END) j");
    double ours = 0, direct = 0;
    qint64 tagged = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        qint64 n = 0;
        context->performAndWait([&] {
            for (const QString& uid : tags)
                n += context->zqCount(
                    QStringLiteral("DocumentSchema"),
                    Predicate::andPredicate({live, Predicate::parse(QStringLiteral("%@ IN zqTagsUIDList"), {uid})}));
            n += context->zqCount(
                QStringLiteral("DocumentSchema"),
                Predicate::andPredicate({live, Predicate::parse(QStringLiteral("zqTagsUIDList.@count == 0"))}));
        });
        const double seconds = timer.nsecsElapsed() / 1e9;
        ours += seconds;
        timer.restart();
        for (const QString& uid : tags)
            db.run(QStringLiteral("SELECT count(*) FROM \"DocumentSchema\" d WHERE ") + liveSql
                       + QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + flags
                       + QStringLiteral(" WHERE j.key = ?1 AND j.value IN (1, 'true'))"),
                   {uid});
        db.run(QStringLiteral("SELECT count(*) FROM \"DocumentSchema\" d WHERE ") + liveSql
               + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + flags
               + QStringLiteral(" WHERE j.value IN (1, 'true'))"));
        direct += timer.nsecsElapsed() / 1e9;
        tagged = n;
        state.SetIterationTime(seconds);
    }
    report(state, "ours_ms", ours, "sqlite_ms", direct, double(state.iterations()));
    state.counters["tags"] = double(tags.size());
    state.counters["counted"] = double(tagged);
    library->close();
}

// The resident memory the open window with all documents listed adds to the process (run it in a
// process of its own: --benchmark_filter=BM_OpenWindowMemory).
void BM_OpenWindowMemory(benchmark::State& state)
{
    const QString folder = libraryFolder();
    for (auto _ : state) {
        bench::returnFreePages();
        const double before = bench::residentBytes();
        const double privateBefore = bench::statusBytes("RssAnon:");
        const double heapBefore = bench::heapBytes();
        const double sqliteBefore = double(sqlite3_memory_used());
        bench::resetPeakMemory();
        OpenWindow open;
        if (!openSettled(state, folder, open))
            return;
        pumpUntil([&] { return open.window->controller()->badgePasses() > 0; });
        state.counters["rows"] = open.window->documents()->rowCount();
        state.counters["added_MB"] = (bench::residentBytes() - before) / 1e6;
        state.counters["peak_added_MB"] = (bench::peakResidentBytes() - before) / 1e6;
        // Where it lies: the C heap in use (SQLite's page caches among it) and SQLite's share.
        state.counters["heap_added_MB"] = (bench::heapBytes() - heapBefore) / 1e6;
        state.counters["sqlite_added_MB"] = (double(sqlite3_memory_used()) - sqliteBefore) / 1e6;
        state.counters["bytes_per_row"] =
            (bench::residentBytes() - before) / std::max(1, open.window->documents()->rowCount());
        // The same without the pages the allocator keeps free for reuse after the fetches.
        bench::returnFreePages();
        state.counters["held_MB"] = (bench::residentBytes() - before) / 1e6;
        state.counters["held_bytes_per_row"] =
            (bench::residentBytes() - before) / std::max(1, open.window->documents()->rowCount());
        // The memory of this process alone: the rest of the resident size is the code of the
        // libraries the window starts using (the dashboard's web engine most of it), shared with
        // every other process that maps them.
        state.counters["private_added_MB"] = (bench::statusBytes("RssAnon:") - privateBefore) / 1e6;
        state.counters["private_bytes_per_row"] =
            (bench::statusBytes("RssAnon:") - privateBefore) / std::max(1, open.window->documents()->rowCount());
        // Closing the window with every document listed, and its library.
        QElapsedTimer closing;
        closing.start();
        open.close();
        state.counters["close_ms"] = closing.nsecsElapsed() / 1e6;
    }
}

// --- the memory a system monitor shows ---

// The private memory of a process (what no other process shares: its heap, its stacks, the pages
// of mapped files it changed) as its smaps count it, in bytes; 0 when it cannot be read.
double privateBytesOf(qint64 pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    double bytes = 0;
    while (std::getline(rollup, line))
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
            bytes += std::stod(line.substr(line.find(':') + 1)) * 1024.0;
    return bytes;
}

// The processes started by `pid` and by those (the dashboard's web engine runs its pages in
// processes of its own).
QList<qint64> descendantsOf(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, the parent follows its ")".
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), child);
    }
    QList<qint64> found;
    QList<qint64> next{pid};
    while (!next.isEmpty()) {
        const QList<qint64> below = children.values(next.takeFirst());
        found << below;
        next << below;
    }
    return found;
}

// A process of this program that shows a window and holds it until its input ends: it writes
// "ready <rows>" once shown, and on a line of input gives the allocator's free pages back (as a
// purge would after the allocator's delay) and writes "purged". "hold:window" is the library
// window as the program opens it, every row of its node listed and its badges counted;
// "hold:list" the plain list over the same rows.
void holdUntilInputEnds(qint64 rows)
{
    std::printf("ready %lld\n", rows);
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line))
        return;
    bench::returnFreePages();
    std::printf("purged\n");
    std::fflush(stdout);
    std::getline(std::cin, line);
}

bool holdShown(const QString& what, const QString& folder)
{
    if (what == u"hold:list") {
        qint64 rows = 0;
        return plainListFill(databasePath(folder), rows, [&] { holdUntilInputEnds(rows); }) >= 0;
    }
    OpenWindow open;
    open.library = openLibrary(folder);
    if (!open.library)
        return false;
    openOnMeasuredNode();
    open.window = std::make_unique<LibraryWindow>(open.library, periodNames());
    open.window->show();
    open.window->finishLoading();
    if (!pumpUntil([&] { return open.settled() && open.window->controller()->badgePasses() > 0; }))
        return false;
    holdUntilInputEnds(open.window->documents()->rowCount());
    open.close();
    return true;
}

struct Held
{
    qint64 rows = -1;
    double privateBytes = 0; // of the process itself, as it stands once shown
    double withChildren = 0; // the same with the processes it started
    double purged = 0;       // of the process itself once the allocator gave back its free pages
};

// Reads the child's output until a whole line came; the line without its end.
QByteArray lineOf(QProcess& child)
{
    QDeadlineTimer deadline(std::chrono::minutes(10));
    while (!child.canReadLine() && child.state() != QProcess::NotRunning && !deadline.hasExpired())
        child.waitForReadyRead(1000);
    return child.readLine().trimmed();
}

// Starts `hold:<what>` on the library of `folder` and measures it from outside once it is shown.
Held measureHeld(const QString& what, const QString& folder)
{
    Held held;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prepare"), what, folder});
    const QByteArray ready = lineOf(child);
    if (ready.startsWith("ready ")) {
        held.rows = ready.mid(6).toLongLong();
        held.privateBytes = privateBytesOf(child.processId());
        held.withChildren = held.privateBytes;
        for (const qint64 pid : descendantsOf(child.processId()))
            held.withChildren += privateBytesOf(pid);
        child.write("purge\n");
        if (lineOf(child) == "purged")
            held.purged = privateBytesOf(child.processId());
    }
    child.closeWriteChannel();
    if (!child.waitForFinished(120000))
        child.kill();
    child.waitForFinished();
    return held;
}

// The private memory of the program showing the window on a library (every document listed),
// measured from outside as a system monitor shows it, beside the plain Qt list of the same rows
// in a process of this program too; and the same two over an empty library, so that what the rows
// add can be set side by side. Each in a process of its own, one after the other.
void BM_WindowPrivateMemory(benchmark::State& state)
{
    const QString folder = libraryFolder();
    const QString empty = emptyLibraryFolder();
    for (auto _ : state) {
        const Held window = measureHeld(QStringLiteral("hold:window"), folder);
        const Held list = measureHeld(QStringLiteral("hold:list"), folder);
        const Held emptyWindow = measureHeld(QStringLiteral("hold:window"), empty);
        const Held emptyList = measureHeld(QStringLiteral("hold:list"), empty);
        if (window.rows <= 0 || window.rows != list.rows || emptyWindow.rows != 0 || emptyList.rows != 0) {
            std::fprintf(stderr, "rows: window %lld, list %lld, on the empty library %lld and %lld\n", window.rows,
                         list.rows, emptyWindow.rows, emptyList.rows);
            state.SkipWithError("a process did not show the rows");
            return;
        }
        const double rows = double(window.rows);
        state.counters["rows"] = rows;
        state.counters["window_private_MB"] = window.privateBytes / 1e6;
        state.counters["list_private_MB"] = list.privateBytes / 1e6;
        state.counters["ratio"] = window.privateBytes / list.privateBytes;
        state.counters["window_with_children_MB"] = window.withChildren / 1e6;
        state.counters["empty_window_private_MB"] = emptyWindow.privateBytes / 1e6;
        state.counters["empty_list_private_MB"] = emptyList.privateBytes / 1e6;
        const double windowRows = window.privateBytes - emptyWindow.privateBytes;
        const double listRows = list.privateBytes - emptyList.privateBytes;
        state.counters["window_purged_MB"] = window.purged / 1e6;
        state.counters["list_purged_MB"] = list.purged / 1e6;
        state.counters["purged_ratio"] = list.purged > 0 ? window.purged / list.purged : 0;
        state.counters["window_bytes_per_row"] = windowRows / rows;
        state.counters["list_bytes_per_row"] = listRows / rows;
        state.counters["rows_ratio"] = listRows > 0 ? windowRows / listRows : 0;
    }
}

// --- the dashboard ---

// The settings the dashboard computes with, as it takes them from the library.
DashboardSummary::Settings dashboardSettings(const QYTabrinoLibrary& library)
{
    DashboardSummary::Settings settings;
    settings.currency = library.currency();
    settings.locale = QLocale().name();
    settings.monthNames = DashboardSummary::localizedMonthNames();
    return settings;
}

// The uids of the live documents, as the list of all documents holds them.
QStringList liveUids(ManagedObjectContext& main)
{
    QStringList uids;
    const auto context = main.zqPrivateMOC();
    context->performAndWait([&] {
        const auto found = context->executeValuesFetch(
            FetchRequest(QStringLiteral("DocumentSchema"), QYTreeFactory::liveFilter()), {QStringLiteral("uid")});
        if (found)
            for (const QVector<QVariant>& values : *found)
                uids.append(values[0].toString());
    });
    return uids;
}

// The same sums as plain SQL over the store: the receipts by period and side, by side and
// category, by side and contact (with their titles), by tag and side, the taxes by currency and
// side, and the dates and counts of each side; every row read.
qint64 directDashboard(const Sqlite& db, const QString& currency)
{
    static const QString receipts = QStringLiteral(" FROM \"DocumentSchema\" d WHERE d.\"deleted_\" IS NOT 1"
                                                   " AND d.\"archived\" IS NOT 1 AND ifnull(d.\"doctype\", '') = ''");
    static const QString amount =
        QStringLiteral("sum(CASE WHEN d.\"currencyCode\" = ?1 THEN d.\"gross\" ELSE d.\"amount\" END)");
    static const QString net =
        QStringLiteral("sum((d.\"gross\" - ifnull(d.\"tax\", 0)) * CASE WHEN d.\"currencyCode\" = ?1 THEN 1"
                       " ELSE ifnull(d.\"exchangeRate\", 1) END)");
    qint64 rows = 0;
    rows += db.run(QStringLiteral("SELECT d.\"credit\", count(*), min(d.\"date\"), max(d.\"date\"), ") + amount + u','
                       + net + receipts + QStringLiteral(" GROUP BY d.\"credit\""),
                   {currency});
    rows += db.run(QStringLiteral("SELECT strftime('%Y-%m', d.\"date\" / 1000, 'unixepoch', 'localtime') p,"
                                  " d.\"credit\", ")
                       + amount + receipts + QStringLiteral(" GROUP BY p, d.\"credit\""),
                   {currency});
    for (const char* key : {"category", "contact"}) {
        const QString table =
            QLatin1String(key) == u"category" ? QStringLiteral("CategorySchema") : QStringLiteral("ContactSchema");
        rows += db.run(QStringLiteral("SELECT d.\"credit\", d.\"%1\", g.\"title\", %2 FROM \"DocumentSchema\" d"
                                      " LEFT JOIN \"%3\" g ON g.\"uid\" = d.\"%1\""
                                      " WHERE d.\"deleted_\" IS NOT 1 AND d.\"archived\" IS NOT 1"
                                      " AND ifnull(d.\"doctype\", '') = '' AND d.\"%1\" IS NOT NULL"
                                      " GROUP BY d.\"credit\", d.\"%1\"")
                           .arg(QLatin1String(key), amount, table),
                       {currency});
    }
    rows += db.run(
        QStringLiteral("SELECT j.key, d.\"credit\", ") + amount
            + QStringLiteral(" FROM \"DocumentSchema\" d, json_each(CASE WHEN json_valid(CAST(d.\"tagsJson\" AS TEXT))"
                             " THEN CAST(d.\"tagsJson\" AS TEXT) ELSE '{}' END) j"
                             " WHERE d.\"deleted_\" IS NOT 1 AND d.\"archived\" IS NOT 1"
                             " AND ifnull(d.\"doctype\", '') = '' AND j.value IN (1, 'true')"
                             " GROUP BY j.key, d.\"credit\""),
        {currency});
    rows += db.run(QStringLiteral("SELECT \"uid\", \"title\" FROM \"TagSchema\" WHERE \"deleted_\" IS NOT 1"
                                  " AND \"archived\" IS NOT 1"));
    rows += db.run(QStringLiteral("SELECT d.\"currencyCode\", d.\"credit\", sum(d.\"tax\")") + receipts
                   + QStringLiteral(" AND d.\"tax\" <> 0 GROUP BY d.\"currencyCode\", d.\"credit\""));
    return rows;
}

// The dashboard's summary of every document of the library, as its computation runs off the main
// thread (goal: 200 ms): the receipts read from the store, summed and written as the page's text;
// against the same sums made by SQLite's GROUP BY over the same store.
void BM_DashboardSummary(benchmark::State& state)
{
    const QString folder = libraryFolder();
    QYTabrinoLibraryPtr library = openLibrary(folder);
    if (!library) {
        state.SkipWithError("the library did not open");
        return;
    }
    const QStringList uids = liveUids(*library->moc());
    const DashboardSummary::Settings settings = dashboardSettings(*library);
    Sqlite db(databasePath(folder));
    double ours = 0, direct = 0, read = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto snapshot = DashboardSnapshot::read(*library->moc(), uids, false, settings.currency, {});
        read += timer.nsecsElapsed() / 1e9;
        const auto summary = snapshot ? DashboardSummary(settings, snapshot->tags)
                                            .calculateValuesWithTitle(QStringLiteral("All"), snapshot->receipts)
                                      : std::nullopt;
        const QString json = summary ? zqJSONString(*summary) : QString();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!summary || summary->value(QStringLiteral("count")).toInt() == 0) {
            state.SkipWithError("no summary");
            break;
        }
        bytes = json.toUtf8().size();
        ours += seconds;
        timer.restart();
        directDashboard(db, settings.currency);
        direct += timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
    report(state, "ours_ms", ours, "sqlite_ms", direct, double(state.iterations()));
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["read_ms"] = read * 1e3 / rounds;
    state.counters["documents"] = double(uids.size());
    state.counters["json_bytes"] = double(bytes);
    library->close();
}

// A selection change in the list of all documents until the dashboard's page shows the sums of the
// new selection (goal: 300 ms): every document selected, two, none (the dashboard over every listed
// document, the same sums as all of them selected, so it comes after another selection), half of
// them, and a third of them after a saved change of one of their amounts (so that nothing read
// before can serve), round by round.
void BM_DashboardAfterSelectionChange(benchmark::State& state)
{
    const QString folder = libraryFolder();
    OpenWindow open;
    if (!openSettled(state, folder, open, true))
        return;
    open.window->resize(1400, 900);
    QYDashboardViewController* dashboard = open.window->dashboard();
    QString shown;
    QObject::connect(dashboard, &QYDashboardViewController::summaryShown, dashboard,
                     [&](const QString& json) { shown = json; });
    QTableView* table = open.window->documentList();
    DocumentListModel* documents = open.window->documents();
    const int rows = documents->rowCount();
    const auto selectRows = [&](int first, int last) {
        table->clearSelection();
        table->selectionModel()->select(QItemSelection(documents->index(first, 0), documents->index(last, 0)),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    struct Step
    {
        const char* name;
        std::function<void()> select;
        std::function<void()> before = {}; // not timed
        double seconds = 0, worst = 0;
    };
    // A cent more on the first listed document, saved, and the list settled again.
    const auto changeAnAmount = [&] {
        auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(open.library->moc().get(), documents->uidAt(0));
        if (!doc)
            return;
        doc->setZqGross(doc->zqGross().value_or(Decimal()) + Decimal::fromString(u"0.01"));
        open.library->moc()->zqSaveAndHandleError();
        pumpUntil([&] { return open.settled(); });
    };
    Step steps[] = {
        {"all", [&] { table->selectAll(); }},
        {"two", [&] { selectRows(10, 11); }},
        {"none", [&] { table->clearSelection(); }},
        {"half", [&] { selectRows(0, rows / 2 - 1); }},
        {"third_changed", [&] { selectRows(0, rows / 3 - 1); }, changeAnAmount},
    };
    // Until the page shows the summary of the selection just made: the text the dashboard last
    // handed over, new since the change, and its evaluation in the page done.
    const auto change = [&](Step& step) {
        if (step.before)
            step.before();
        const QString before = dashboard->lastJson();
        QElapsedTimer timer;
        timer.start();
        step.select();
        if (!pumpUntil([&] { return dashboard->lastJson() != before && shown == dashboard->lastJson(); }))
            return -1.0;
        return timer.nsecsElapsed() / 1e9;
    };
    // The page loaded and showing the sums of every listed document.
    if (change(steps[1]) < 0 || change(steps[3]) < 0) {
        state.SkipWithError("the dashboard showed nothing");
        return;
    }
    double total = 0;
    qint64 changes = 0;
    for (auto _ : state) {
        for (Step& step : steps) {
            const double seconds = change(step);
            if (seconds < 0) {
                state.SkipWithError("the dashboard did not follow the selection");
                return;
            }
            step.seconds += seconds;
            step.worst = std::max(step.worst, seconds);
            total += seconds;
            ++changes;
        }
        state.SetIterationTime(total / double(changes));
    }
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    for (const Step& step : steps) {
        state.counters[std::string(step.name) + "_ms"] = step.seconds * 1e3 / rounds;
        state.counters[std::string(step.name) + "_worst_ms"] = step.worst * 1e3;
    }
    state.counters["rows"] = rows;
    open.close();
}

// --- importing into a large library ---

// The small library the import into a large one is set against ("PAPYRANT_BENCH_LIBRARY_1000", a
// folder made by `--prepare library1000 <folder>`, or made once per run).
QString smallLibraryFolder()
{
    const QString given = qEnvironmentVariable("PAPYRANT_BENCH_LIBRARY_1000");
    return given.isEmpty() ? bench::preparedInput(QStringLiteral("library1000")) : given;
}

// The files below the folders that match the filters, in the order of their paths: each one's
// extension (in lower case), its bytes and its path.
struct SampleFile
{
    QString extension;
    QByteArray bytes;
    QString path;
};
QList<SampleFile> readSamples(const QStringList& folders, const QStringList& filters)
{
    QStringList paths;
    for (const QString& folder : folders) {
        QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    paths.sort();
    QList<SampleFile> files;
    for (const QString& path : std::as_const(paths)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append({QFileInfo(path).suffix().toLower(), file.readAll(), path});
    }
    return files;
}

// The text PDFs the import reads.
const QList<SampleFile>& importSamples()
{
    static const QList<SampleFile> files =
        readSamples({QStringLiteral(PAPYRANT_PDF_SAMPLES)}, {QStringLiteral("*.pdf")});
    return files;
}

struct ImportRun
{
    qint64 imported = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    int treeReadings = 0;
    int wholeFetches = 0;
};

// `count` distinct copies of the text PDFs, with their extension.
QList<QPair<QString, QByteArray>> distinctPdfs(int count)
{
    QList<QPair<QString, QByteArray>> files;
    const QList<SampleFile>& samples = importSamples();
    for (int i = 0; i < count && !samples.isEmpty(); ++i)
        files.append(
            {QStringLiteral("pdf"), samples[i % samples.size()].bytes + "\n%copy " + QByteArray::number(i) + "\n"});
    return files;
}

// The files imported through the widened queue into a copy of the library in `folder` (a new
// library when empty), with its window open, as the program runs it: the list on its first node
// and the source list following every save. Timed from handing the files over until the import
// queue is empty and the list shows them all.
std::optional<ImportRun> importIntoOpenWindow(const QString& folder, const QList<QPair<QString, QByteArray>>& files)
{
    QTemporaryDir dir;
    if (folder.isEmpty()) {
        if (!NewLibraryCreator::createNewLibrary(dir.filePath(kPackageName), libraryState()))
            return std::nullopt;
    } else {
        for (const QString& part : {kPackageName, QStringLiteral("data")})
            if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), folder + u'/' + part, dir.path()}) != 0)
                return std::nullopt;
    }
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    QList<QUrl> urls;
    if (files.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path =
            dir.filePath(QStringLiteral("in/%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(files[i].first));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.write(files[i].second);
        urls.append(QUrl::fromLocalFile(path));
    }
    OpenWindow open;
    open.library = openLibrary(dir.path());
    if (!open.library)
        return std::nullopt;
    openOnMeasuredNode();
    open.window = std::make_unique<LibraryWindow>(open.library, periodNames());
    open.window->show();
    open.window->finishLoading();
    if (!pumpUntil([&] { return open.settled(); }))
        return std::nullopt;
    const std::shared_ptr<QYImport> module =
        QYImport::create(ImportSteps::standard(QStringLiteral(PAPYRANT_SCRIPTS_DIR)));
    attachImport(*open.library, module, nullptr);
    open.window->setImport(module);
    module->configure();
    module->kickOffImports();
    pumpUntil([&] { return module->importQueue()->maxConcurrentOperationCount() > 1; });

    ImportRun run;
    const int readings = open.window->controller()->treeReadings();
    const int fetches = open.window->documents()->wholeFetches();
    const double cpu = bench::processorSeconds();
    QElapsedTimer timer;
    timer.start();
    auto session = std::make_shared<QYImportSession>();
    module->addImportWithUrls(urls, session);
    // Every job done, then the list and the tree through with the saves' changes.
    const bool done = pumpUntil(
        [&] {
            if (module->importQueue()->operationCount() != 0)
                return false;
            QCoreApplication::processEvents();
            return !open.window->documents()->isLoading() && !open.window->controller()->isBuilding();
        },
        qEnvironmentVariableIsSet("PAPYRANT_BENCH_IMPORT_TIMEOUT")
            ? qEnvironmentVariableIntValue("PAPYRANT_BENCH_IMPORT_TIMEOUT") * 1000
            : 3'600'000);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = bench::processorSeconds() - cpu;
    if (!done)
        std::fprintf(stderr, "the import did not end: %d jobs waiting, %lld imported\n",
                     module->importQueue()->operationCount(), static_cast<long long>(session->importCount()));
    run.imported = session->importCount();
    run.treeReadings = open.window->controller()->treeReadings() - readings;
    run.wholeFetches = open.window->documents()->wholeFetches() - fetches;
    if (!session->errorMessages().isEmpty())
        std::fprintf(stderr, "%d failed, first: %s\n", int(session->errorMessages().size()),
                     qPrintable(session->errorMessages().first()));
    open.close();
    if (!done)
        return std::nullopt;
    return run;
}

// `--prepare import:<count> <library folder>`: the import of `count` text PDFs into a copy of the
// library with its window open, in a process of its own, its figures written to the standard
// output as one line: documents, seconds, processor seconds, tree readings, list fetches.
bool importRun(int count, const QString& folder)
{
    const std::optional<ImportRun> run = importIntoOpenWindow(folder, distinctPdfs(count));
    if (!run)
        return false;
    std::printf("import-run %lld %.6f %.6f %d %d\n", static_cast<long long>(run->imported), run->seconds,
                run->cpuSeconds, run->treeReadings, run->wholeFetches);
    std::fflush(stdout);
    return true;
}

// The same in a new process of this program (each import starts as cold as the program does, and
// no library opened before shares its threads).
std::optional<ImportRun> importInOwnProcess(const QString& folder, int count)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--prepare"), QStringLiteral("import:%1").arg(count), folder});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 6 && parts[0] == "import-run")
            return ImportRun{parts[1].toLongLong(), parts[2].toDouble(), parts[3].toDouble(), parts[4].toInt(),
                             parts[5].toInt()};
    }
    return std::nullopt;
}

// 2,000 documents (or "PAPYRANT_BENCH_IMPORT_COUNT") imported into a library of 1,000 and into one
// of 50,000, in turn within each round, each in a process of its own with the window open on the
// library: the documents a second into each, side by side, and their ratio (goal: the rate into
// 50,000 within 20 % of the rate into 1,000). The floor is the import into the small library: the
// same work where the list and the tree have little to follow.
void BM_ImportIntoLargeLibrary(benchmark::State& state)
{
    const int count = qEnvironmentVariableIsSet("PAPYRANT_BENCH_IMPORT_COUNT")
                          ? qEnvironmentVariableIntValue("PAPYRANT_BENCH_IMPORT_COUNT")
                          : 2000;
    const QString small = smallLibraryFolder();
    const QString large = libraryFolder();
    ImportRun intoSmall, intoLarge;
    bool smallFirst = true;
    for (auto _ : state) {
        double largeSeconds = 0;
        const std::pair<QString, ImportRun*> smallRun{small, &intoSmall}, largeRun{large, &intoLarge};
        for (const auto& [folder, total] :
             smallFirst ? std::array{smallRun, largeRun} : std::array{largeRun, smallRun}) {
            const std::optional<ImportRun> run = importInOwnProcess(folder, count);
            if (!run) {
                state.SkipWithError("the import did not end");
                return;
            }
            total->imported += run->imported;
            total->seconds += run->seconds;
            total->cpuSeconds += run->cpuSeconds;
            total->treeReadings += run->treeReadings;
            total->wholeFetches += run->wholeFetches;
            if (total == &intoLarge)
                largeSeconds = run->seconds;
        }
        state.SetIterationTime(largeSeconds);
        smallFirst = !smallFirst;
    }
    const auto rate = [](const ImportRun& r) { return r.seconds > 0 ? double(r.imported) / r.seconds : 0; };
    state.counters["docs_per_s_into_1000"] = rate(intoSmall);
    state.counters["docs_per_s_into_50000"] = rate(intoLarge);
    state.counters["ratio"] = rate(intoLarge) > 0 ? rate(intoSmall) / rate(intoLarge) : 0;
    const auto perDocument = [](const ImportRun& r) {
        return r.imported > 0 ? r.cpuSeconds * 1e3 / double(r.imported) : 0;
    };
    state.counters["cpu_ms_per_doc_into_1000"] = perDocument(intoSmall);
    state.counters["cpu_ms_per_doc_into_50000"] = perDocument(intoLarge);
    state.counters["cpu_ratio"] = perDocument(intoSmall) > 0 ? perDocument(intoLarge) / perDocument(intoSmall) : 0;
    // What the window did meanwhile: readings of the library for the tree, fetches of the whole list.
    state.counters["tree_readings_into_50000"] = intoLarge.treeReadings;
    state.counters["list_fetches_into_50000"] = intoLarge.wholeFetches;
    state.counters["documents_into_50000"] = double(intoLarge.imported);
}

// The development samples of every kind the import reads (text PDFs, hybrid PDF invoices, XML
// invoices), each once through the program's import steps into a new library with its window
// open, beside their floor in the same round: pdftotext and pdfdetach on the same PDFs as separate
// processes, 15 at a time (the XML files have no floor of their own: the tools read PDFs only).
void BM_SampleImportInOpenWindowAgainstFloor(benchmark::State& state)
{
    QList<QPair<QString, QByteArray>> files;
    QStringList pdfs;
    for (const SampleFile& sample :
         readSamples({QStringLiteral(PAPYRANT_SAMPLES "/pdf-text"), QStringLiteral(PAPYRANT_SAMPLES "/einvoice-pdf"),
                      QStringLiteral(PAPYRANT_SAMPLES "/einvoice-xml")},
                     {QStringLiteral("*.pdf"), QStringLiteral("*.xml"), QStringLiteral("*.XML")})) {
        files.append({sample.extension, sample.bytes});
        if (sample.extension == u"pdf")
            pdfs.append(sample.path);
    }
    double import = 0, floor = 0, importCpu = 0, floorCpu = 0;
    qint64 done = 0;
    for (auto _ : state) {
        const std::optional<ImportRun> run = importIntoOpenWindow(QString(), files);
        if (!run) {
            state.SkipWithError("the import did not end");
            return;
        }
        import += run->seconds;
        importCpu += run->cpuSeconds;
        done += run->imported;
        QTemporaryDir attachments;
        QElapsedTimer timer;
        timer.start();
        const double childrenBefore = bench::processorSeconds(RUSAGE_CHILDREN);
        std::vector<std::unique_ptr<QProcess>> running;
        qsizetype next = 0;
        while (next < pdfs.size() * 2 || !running.empty()) {
            while (running.size() < 15 && next < pdfs.size() * 2) {
                const QString& path = pdfs[next / 2];
                auto process = std::make_unique<QProcess>();
                process->setStandardOutputFile(QProcess::nullDevice());
                if (next % 2 == 0)
                    process->start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
                else
                    process->start(QStringLiteral("pdfdetach"),
                                   {QStringLiteral("-saveall"), QStringLiteral("-o"), attachments.path(), path});
                running.push_back(std::move(process));
                ++next;
            }
            running.front()->waitForFinished(-1);
            running.erase(running.begin());
        }
        floor += timer.nsecsElapsed() / 1e9;
        floorCpu += bench::processorSeconds(RUSAGE_CHILDREN) - childrenBefore;
        state.SetIterationTime(run->seconds);
    }
    const double rounds = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["files"] = double(files.size());
    state.counters["imported"] = double(done) / rounds;
    state.counters["import_ms"] = import * 1e3 / rounds;
    state.counters["floor_ms"] = floor * 1e3 / rounds;
    state.counters["ratio"] = floor > 0 ? import / floor : 0;
    state.counters["import_cpu_ms"] = importCpu * 1e3 / rounds;
    state.counters["floor_cpu_ms"] = floorCpu * 1e3 / rounds;
    state.counters["cpu_ratio"] = floorCpu > 0 ? importCpu / floorCpu : 0;
}

BENCHMARK(BM_OpenUntilFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditInLargeLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NodeSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BadgeCountsOfTheWholeTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TagCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DashboardSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DashboardAfterSelectionChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowPrivateMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportIntoLargeLibrary)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_SampleImportInOpenWindowAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

bool prepare(const QString& what, const QString& folder)
{
    if (what.startsWith(QStringLiteral("hold:")))
        return holdShown(what, folder);
    if (what == QStringLiteral("library0"))
        return makeEmptyLibrary(folder);
    if (what.startsWith(QStringLiteral("import:")))
        return importRun(what.mid(7).toInt(), folder);
    if (what == QStringLiteral("library1000"))
        return makeLibrary(folder, 1000);
    return what == QStringLiteral("library") && makeLibrary(folder);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The dashboard's web view shares the window's graphics, as in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant-bench"));
    ScopedService<SyncServices> sync{makeSyncServices()};
    ScopedService<LibraryServices> services{std::make_shared<LibraryServicesBridge>()};
    if (int code = 0; bench::isPrepareRun(argc, argv, prepare, &code))
        return code;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
