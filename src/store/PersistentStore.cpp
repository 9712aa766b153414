#include "store/PersistentStore.h"

#include "store/BoundPredicate.h"
#include "store/RecordOrder.h"
#include "store/SqliteFunctions.h"
#include "store/StorageValue.h"

#include "foundation/Decimal.h"
#include "foundation/OperationQueue.h"
#include "foundation/TextUtils.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

namespace {

StoreError sqlError(sqlite3* db, int rc, const QString& what)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return StoreError::make(StoreError::Code::SqlFailure, what + QStringLiteral(": ") + message,
                            {{QStringLiteral("sqliteCode"), rc}, {QStringLiteral("operation"), what}});
}

void setError(StoreError* out, const StoreError& e)
{
    if (out)
        *out = e;
}

QString tableName(const EntityDescription& e)
{
    return storagevalue::quotedIdentifier(e.name());
}

// The side entries' table: no entity's (their tables are named after the entities).
constexpr const char* kCreateSideTable = "CREATE TABLE IF NOT EXISTS Z_SIDEENTRY (Z_SEQUENCE INTEGER PRIMARY KEY, "
                                         "Z_STATE INTEGER NOT NULL, Z_DATA BLOB NOT NULL)";

} // namespace

struct PersistentStore::Private
{
    QString path;
    ManagedObjectModelPtr model;
    sqlite3* db = nullptr;
    std::mutex lock;
    std::atomic<qint64> lastKey{0};
    // Prepared statements by their text, the most recently used first. A statement evicted from
    // here is finalized, so none is held across a later statement() call.
    struct CachedStatement
    {
        QString sql;
        sqlite3_stmt* statement = nullptr;
    };
    std::list<CachedStatement> recentStatements;
    QHash<QString, std::list<CachedStatement>::iterator> statements;
    qint64 preparedCount = 0;
    QHash<const EntityDescription*, QString> selectColumns; // "Z_PK, "a", "b"..."
    QHash<const EntityDescription*, QString> insertStatements;

    ~Private()
    {
        for (const CachedStatement& c : recentStatements)
            sqlite3_finalize(c.statement);
        for (const InsertPlan& plan : std::as_const(insertPlans))
            sqlite3_finalize(plan.statement);
        for (sqlite3* r : idleReaders)
            sqlite3_close_v2(r);
        if (db)
            sqlite3_close_v2(db);
    }

    // The committed writes of each table (writeCount()), under their own lock: a long write holds
    // `lock` meanwhile.
    mutable std::mutex writesLock;
    QHash<const EntityDescription*, quint64> writes;

    // Streamed writes open on other connections (StreamedWrite): apply() waits for them.
    std::mutex streamLock;
    std::condition_variable streamEnded;
    int openStreams = 0;

    // Read-only connections for the reads of many rows (fetchAttributes), opened as they are
    // needed, up to kMostReaders: each reads the last committed state of the WAL file beside the
    // writer and beside the other reads, so a list's long read keeps no other caller waiting for
    // the connection's lock, and a large table can be read in stretches at once. None when the
    // file cannot be opened so (the reads then take the main connection).
    static constexpr int kMostReaders = 4;
    std::mutex readersLock;
    std::condition_variable readerReturned;
    std::vector<sqlite3*> idleReaders;
    int openReaders = 0;
    bool readersRefused = false;
    sqlite3* openReader() const
    {
        const QByteArray file = path.toUtf8();
        sqlite3* r = nullptr;
        bool ok =
            sqlite3_open_v2(file.constData(), &r, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK
            && registerStoreFunctions(r) == SQLITE_OK;
        if (ok) {
            sqlite3_extended_result_codes(r, 1);
            sqlite3_busy_timeout(r, 5000);
            // Only a WAL file gives the reader a committed state of its own without blocking the writer.
            sqlite3_stmt* mode = nullptr;
            ok = sqlite3_prepare_v2(r, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK
                 && sqlite3_step(mode) == SQLITE_ROW
                 && qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
            sqlite3_finalize(mode);
        }
        if (!ok) {
            sqlite3_close_v2(r);
            return nullptr;
        }
        return r;
    }
    // A reader of the caller's own until it hands it back; waits while all are in use. nullptr when
    // the file allows none.
    sqlite3* takeReader()
    {
        std::unique_lock guard(readersLock);
        for (;;) {
            if (readersRefused)
                return nullptr;
            if (!idleReaders.empty()) {
                sqlite3* r = idleReaders.back();
                idleReaders.pop_back();
                return r;
            }
            if (openReaders < kMostReaders)
                break;
            readerReturned.wait(guard);
        }
        ++openReaders;
        guard.unlock();
        sqlite3* r = openReader();
        guard.lock();
        if (!r) {
            --openReaders;
            readersRefused = true;
            readerReturned.notify_all();
        }
        return r;
    }
    void returnReader(sqlite3* r)
    {
        {
            std::lock_guard guard(readersLock);
            // The connections beyond one serve reads at once, long ones: they keep no pages cached
            // in between.
            if (!idleReaders.empty())
                sqlite3_db_release_memory(r);
            idleReaders.push_back(r);
        }
        readerReturned.notify_one();
    }

    // A new statement that the caller owns.
    sqlite3_stmt* prepare(const QString& sql, StoreError* error)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* s = nullptr;
        const int rc =
            sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) {
            setError(error, sqlError(db, rc, QStringLiteral("prepare")));
            sqlite3_finalize(s);
            return nullptr;
        }
        ++preparedCount;
        return s;
    }

    // A new statement on another connection of the same file, which the caller finalizes.
    static sqlite3_stmt* prepareOn(sqlite3* connection, const QString& sql, StoreError* error)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v2(connection, utf8.constData(), int(utf8.size()), &s, nullptr);
        if (rc != SQLITE_OK) {
            setError(error, sqlError(connection, rc, QStringLiteral("prepare")));
            sqlite3_finalize(s);
            return nullptr;
        }
        return s;
    }

    // A prepared statement from the cache, reset and unbound; valid until the next call.
    sqlite3_stmt* statement(const QString& sql, StoreError* error)
    {
        if (auto it = statements.constFind(sql); it != statements.cend()) {
            recentStatements.splice(recentStatements.begin(), recentStatements, *it);
            sqlite3_stmt* s = (*it)->statement;
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            return s;
        }
        sqlite3_stmt* s = prepare(sql, error);
        if (!s)
            return nullptr;
        recentStatements.push_front({sql, s});
        statements.insert(sql, recentStatements.begin());
        while (qsizetype(recentStatements.size()) > MaxCachedStatements) {
            const CachedStatement& oldest = recentStatements.back();
            sqlite3_finalize(oldest.statement);
            statements.remove(oldest.sql);
            recentStatements.pop_back();
        }
        return s;
    }

    bool exec(const char* sql, StoreError* error)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            setError(error, StoreError::make(StoreError::Code::SqlFailure,
                                             QString::fromUtf8(message ? message : sqlite3_errstr(rc)),
                                             {{QStringLiteral("sqliteCode"), rc}}));
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    static int bind(sqlite3_stmt* s, int index, const QVariant& v)
    {
        if (!v.isValid())
            return sqlite3_bind_null(s, index);
        switch (v.typeId()) {
        case QMetaType::QString: {
            const QByteArray utf8 = v.toString().toUtf8();
            return sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            return sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::Double: return sqlite3_bind_double(s, index, v.toDouble());
        default: return sqlite3_bind_int64(s, index, v.toLongLong());
        }
    }

    static bool bindAll(sqlite3_stmt* s, const QVariantList& values, int first, sqlite3* db, StoreError* error)
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const int rc = bind(s, first + int(i), values[i]);
            if (rc != SQLITE_OK) {
                setError(error, sqlError(db, rc, QStringLiteral("bind")));
                return false;
            }
        }
        return true;
    }

    // What an absent value of an attribute is stored as: a scalar holds what a read of it answers.
    enum class AbsentBinding : quint8 { Null, Integer, Double };
    static AbsentBinding absentBinding(const AttributeDescription& a)
    {
        const QVariant v = a.absentValue();
        if (!v.isValid())
            return AbsentBinding::Null;
        return v.typeId() == QMetaType::Double ? AbsentBinding::Double : AbsentBinding::Integer;
    }

    // The prepared INSERT of one table and how each of its columns binds an absent value, made on
    // the table's first insertion.
    struct InsertPlan
    {
        sqlite3_stmt* statement = nullptr; // owned here, never evicted
        QVector<AbsentBinding> absent;
    };
    QHash<const EntityDescription*, InsertPlan> insertPlans;
    // Text of the row being inserted, one buffer per column, reused from row to row. The row's
    // texts are bound without a copy: each buffer stays unchanged until the row has been stepped.
    std::vector<QByteArray> rowText;
    QStringEncoder utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};

    int bindText(sqlite3_stmt* s, int index, QByteArray& buffer, QStringView text)
    {
        // The encoder replaces a lone surrogate otherwise than QString::toUtf8(), which every
        // other path of the store uses; such text takes that path here too.
        if (!QtPrivate::isAscii(text) && !text.isValidUtf16()) { // the first answers fast for most text
            buffer = text.toUtf8();
            return sqlite3_bind_text(s, index, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
        }
        buffer.resize(utf8.requiredSpace(text.size()));
        char* end = utf8.appendToBuffer(buffer.data(), text);
        const qsizetype size = end - buffer.constData();
        return sqlite3_bind_text(s, index, buffer.constData(), int(size), SQLITE_STATIC);
    }

    // Binds a memory value in its stored form without an intermediate QVariant (the save path).
    // Text goes through `buffer`, which must stay untouched until the statement has been stepped;
    // a binary value is bound in place, `value` must live as long.
    int bindValue(sqlite3_stmt* s, int index, const AttributeDescription& a, AbsentBinding absent, const QVariant& v,
                  QByteArray& buffer)
    {
        if (AttributeDescription::isAbsent(v)) {
            switch (absent) {
            case AbsentBinding::Null: return sqlite3_bind_null(s, index);
            case AbsentBinding::Integer: return sqlite3_bind_int64(s, index, 0);
            case AbsentBinding::Double: return sqlite3_bind_double(s, index, 0.0);
            }
        }
        const int type = v.typeId();
        switch (a.type()) {
        case AttributeDescription::Type::String:
            if (type == QMetaType::QString)
                return bindText(s, index, buffer, *static_cast<const QString*>(v.constData()));
            return bindText(s, index, buffer, v.toString());
        case AttributeDescription::Type::Decimal:
            buffer.resize(0); // keeps the capacity
            if (type == qMetaTypeId<Decimal>())
                static_cast<const Decimal*>(v.constData())->appendUtf8(buffer);
            else
                v.value<Decimal>().appendUtf8(buffer);
            return sqlite3_bind_text(s, index, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
        case AttributeDescription::Type::Date:
            if (type == QMetaType::QDateTime)
                return sqlite3_bind_int64(s, index, static_cast<const QDateTime*>(v.constData())->toMSecsSinceEpoch());
            return sqlite3_bind_int64(s, index, v.toDateTime().toMSecsSinceEpoch());
        case AttributeDescription::Type::Binary:
            if (type == QMetaType::QByteArray) {
                const auto* bytes = static_cast<const QByteArray*>(v.constData());
                return sqlite3_bind_blob(s, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
            }
            buffer = v.toByteArray();
            return sqlite3_bind_blob(s, index, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
        case AttributeDescription::Type::Boolean:
            if (type == QMetaType::Bool)
                return sqlite3_bind_int(s, index, *static_cast<const bool*>(v.constData()) ? 1 : 0);
            return sqlite3_bind_int(s, index, v.toBool() ? 1 : 0);
        case AttributeDescription::Type::Number:
            if (type == QMetaType::Double)
                return sqlite3_bind_double(s, index, v.toDouble());
            return sqlite3_bind_int64(s, index, v.toLongLong());
        case AttributeDescription::Type::Int16:
        case AttributeDescription::Type::Int64:
            if (type == QMetaType::LongLong)
                return sqlite3_bind_int64(s, index, *static_cast<const qlonglong*>(v.constData()));
            return sqlite3_bind_int64(s, index, v.toLongLong());
        case AttributeDescription::Type::Float:
        case AttributeDescription::Type::Double: return sqlite3_bind_double(s, index, v.toDouble());
        }
        return sqlite3_bind_null(s, index);
    }

    const InsertPlan* insertPlan(const EntityDescription& e, StoreError* error)
    {
        if (auto it = insertPlans.constFind(&e); it != insertPlans.cend())
            return &*it;
        InsertPlan plan;
        plan.statement = prepare(insertSql(e), error);
        if (!plan.statement)
            return nullptr;
        plan.absent.reserve(e.attributeCount());
        for (const AttributeDescription& a : e.attributes())
            plan.absent.append(absentBinding(a));
        if (rowText.size() < size_t(e.attributeCount()))
            rowText.resize(size_t(e.attributeCount()));
        return &*insertPlans.insert(&e, plan);
    }

    // Inserts one row; an attribute without a value in `values` is stored as absent.
    bool insertRow(const EntityDescription& entity, qint64 key, const QVector<QVariant>& values, StoreError* error)
    {
        const InsertPlan* plan = insertPlan(entity, error);
        if (!plan)
            return false;
        sqlite3_stmt* s = plan->statement;
        int rc = sqlite3_bind_int64(s, 1, key);
        const int n = entity.attributeCount();
        const QVariant absent;
        for (int i = 0; i < n && rc == SQLITE_OK; ++i)
            rc = bindValue(s, i + 2, entity.attributeAt(i), plan->absent[i], i < values.size() ? values[i] : absent,
                           rowText[size_t(i)]);
        if (rc != SQLITE_OK) {
            setError(error, sqlError(db, rc, QStringLiteral("bind")));
            return false;
        }
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            setError(error, sqlError(db, rc, QStringLiteral("save")));
            return false;
        }
        return true;
    }

    const QString& insertSql(const EntityDescription& e)
    {
        auto it = insertStatements.find(&e);
        if (it == insertStatements.end()) {
            QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?").arg(tableName(e), columns(e));
            for (int i = 0; i < e.attributeCount(); ++i)
                sql += QStringLiteral(", ?");
            sql += u')';
            it = insertStatements.insert(&e, sql);
        }
        return *it;
    }

    static QVariant readColumn(sqlite3_stmt* s, int column, const AttributeDescription& a)
    {
        const int type = sqlite3_column_type(s, column);
        if (type == SQLITE_NULL)
            return {};
        switch (a.type()) {
        case AttributeDescription::Type::String:
            return mura::decodeUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                                    sqlite3_column_bytes(s, column));
        case AttributeDescription::Type::Date:
            return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, column), Qt::UTC);
        case AttributeDescription::Type::Binary: {
            const void* blob = sqlite3_column_blob(s, column);
            return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(s, column));
        }
        case AttributeDescription::Type::Decimal:
            return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(
                reinterpret_cast<const char*>(sqlite3_column_text(s, column)), sqlite3_column_bytes(s, column))));
        case AttributeDescription::Type::Boolean: return QVariant(sqlite3_column_int64(s, column) != 0);
        case AttributeDescription::Type::Number:
            if (type == SQLITE_FLOAT)
                return QVariant(sqlite3_column_double(s, column));
            return QVariant(qint64(sqlite3_column_int64(s, column)));
        case AttributeDescription::Type::Int16:
        case AttributeDescription::Type::Int64: return QVariant(qint64(sqlite3_column_int64(s, column)));
        case AttributeDescription::Type::Float:
        case AttributeDescription::Type::Double: return QVariant(sqlite3_column_double(s, column));
        }
        return {};
    }

    const QString& columns(const EntityDescription& e)
    {
        auto it = selectColumns.find(&e);
        if (it == selectColumns.end()) {
            QString list = QStringLiteral("Z_PK");
            for (const AttributeDescription& a : e.attributes())
                list += QStringLiteral(", ") + storagevalue::quotedIdentifier(a.name());
            it = selectColumns.insert(&e, list);
        }
        return *it;
    }

    QList<const EntityDescription*> tables(const Query& q) const
    {
        if (!q.entity)
            return {};
        if (q.includesSubentities)
            return q.entity->concreteEntities();
        if (q.entity->isAbstract())
            return {};
        return {q.entity};
    }

    // WHERE clause for one table, or false with the error.
    static bool where(const Query& q, const EntityDescription& table, QString& sql, QVariantList& bindings,
                      StoreError* error)
    {
        QStringList conditions;
        if (q.keysFrom > 0) {
            conditions.append(QStringLiteral("Z_PK >= ?"));
            bindings.append(q.keysFrom);
        }
        if (q.keysBefore > 0) {
            conditions.append(QStringLiteral("Z_PK < ?"));
            bindings.append(q.keysBefore);
        }
        if (q.predicate) {
            const auto bound = BoundPredicate::bind(*q.predicate, table);
            if (!bound) {
                StoreError e = bound.error();
                e.userInfo.insert(QStringLiteral("predicate"), q.predicate->format());
                setError(error, e);
                return false;
            }
            QString condition;
            bound->appendSql(condition, bindings);
            conditions.append(conditions.isEmpty() ? condition : u'(' + condition + u')');
        }
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        return true;
    }

    // Opens a read-write connection of the file with the store's functions and error settings.
    bool openConnection(sqlite3*& connection, StoreError* error = nullptr) const;
    StoreResult<void> createSchema();
    // The changes in the open transaction; false and the error at the first that fails.
    bool writeChanges(const QList<Change>& changes, StoreError* error);
    // The side entries in the open transaction; false and the error at the first that fails.
    bool writeSideEntries(const QList<SideEntry>& side, StoreError* error);
    void countWrites(const QSet<const EntityDescription*>& written);
    // Runs `select` + table name + the query's condition over each table of the query, calling
    // `step` per row until it answers false.
    bool eachTable(const Query& query, const QString& select, StoreError* error,
                   const std::function<bool(sqlite3_stmt*)>& step);
};

PersistentStore::PersistentStore() : d(std::make_unique<Private>())
{
}

PersistentStore::~PersistentStore() = default;

StoreResult<PersistentStorePtr> PersistentStore::open(const QString& path, ManagedObjectModelPtr model)
{
    if (!model)
        return Failure{StoreError::make(StoreError::Code::InvalidRequest, QStringLiteral("no model"))};
    PersistentStorePtr store(new PersistentStore);
    store->d->path = path;
    store->d->model = std::move(model);
    StoreError e;
    if (!store->d->openConnection(store->d->db, &e))
        return Failure{e};
    if (auto schema = store->d->createSchema(); !schema)
        return Failure{schema.error()};
    return store;
}

bool PersistentStore::Private::openConnection(sqlite3*& connection, StoreError* error) const
{
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &connection,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, StoreError::make(StoreError::Code::SqlFailure,
                                         QStringLiteral("cannot open %1: %2")
                                             .arg(path, QString::fromUtf8(connection ? sqlite3_errmsg(connection)
                                                                                     : sqlite3_errstr(rc))),
                                         {{QStringLiteral("sqliteCode"), rc}}));
        sqlite3_close_v2(connection);
        connection = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(connection, 1);
    sqlite3_busy_timeout(connection, 5000);
    if (registerStoreFunctions(connection) != SQLITE_OK) {
        setError(error,
                 StoreError::make(StoreError::Code::SqlFailure, QStringLiteral("cannot register the store functions: ")
                                                                    + QString::fromUtf8(sqlite3_errmsg(connection))));
        sqlite3_close_v2(connection);
        connection = nullptr;
        return false;
    }
    return true;
}

StoreResult<void> PersistentStore::Private::createSchema()
{
    StoreError e;
    auto failed = [&](const QString& what) -> StoreResult<void> {
        e.description = what + QStringLiteral(": ") + e.description;
        return Failure{e};
    };
    // WAL: readers and the one writer do not block each other; NORMAL sync is durable at checkpoints.
    // A 32 MB page cache keeps a large save from spilling pages to the file mid-transaction.
    if (!exec("PRAGMA journal_mode=WAL", &e) || !exec("PRAGMA synchronous=NORMAL", &e)
        || !exec("PRAGMA cache_size=-32768", &e))
        return failed(QStringLiteral("cannot set up the journal of ") + path);
    if (!exec("BEGIN IMMEDIATE", &e))
        return failed(QStringLiteral("cannot write to ") + path);

    bool ok = exec(kCreateSideTable, &e);
    QString problem;
    qint64 maxKey = 0;
    for (const EntityDescription* entity : model->entities()) {
        if (!ok)
            break;
        if (entity->isAbstract())
            continue;
        // Existing table: its columns must be the model's, in any order.
        QSet<QString> existing;
        {
            sqlite3_stmt* info = statement(QStringLiteral("PRAGMA table_info(%1)").arg(tableName(*entity)), &e);
            if (!info) {
                ok = false;
                break;
            }
            while (sqlite3_step(info) == SQLITE_ROW)
                existing.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1))));
            sqlite3_reset(info);
        }
        if (!existing.isEmpty()) {
            QSet<QString> expected{QStringLiteral("Z_PK")};
            for (const AttributeDescription& a : entity->attributes())
                expected.insert(a.name());
            if (existing != expected) {
                problem = QStringLiteral("the table of %1 does not match the model").arg(entity->name());
                ok = false;
                break;
            }
        } else {
            QString sql = QStringLiteral("CREATE TABLE %1 (Z_PK INTEGER PRIMARY KEY").arg(tableName(*entity));
            for (const AttributeDescription& a : entity->attributes()) {
                sql += QStringLiteral(", ") + storagevalue::quotedIdentifier(a.name());
                const QString declaration = storagevalue::columnDeclaration(a);
                if (!declaration.isEmpty())
                    sql += u' ' + declaration;
            }
            sql += u')';
            if (!exec(sql.toUtf8().constData(), &e)) {
                ok = false;
                break;
            }
        }
        for (const QStringList& index : entity->indexes()) {
            QStringList quoted;
            for (const QString& column : index)
                quoted.append(storagevalue::quotedIdentifier(column));
            const QString name =
                storagevalue::quotedIdentifier(QStringLiteral("Z_%1_%2").arg(entity->name(), index.join(u'_')));
            const QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                    .arg(name, tableName(*entity), quoted.join(QStringLiteral(", ")));
            if (!exec(sql.toUtf8().constData(), &e)) {
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
        sqlite3_stmt* max = statement(QStringLiteral("SELECT MAX(Z_PK) FROM %1").arg(tableName(*entity)), &e);
        if (!max) {
            ok = false;
            break;
        }
        if (sqlite3_step(max) == SQLITE_ROW)
            maxKey = std::max<qint64>(maxKey, sqlite3_column_int64(max, 0));
        sqlite3_reset(max);
    }
    if (!ok) {
        exec("ROLLBACK", nullptr);
        if (!problem.isEmpty()) {
            return Failure{StoreError::make(
                StoreError::Code::IncompatibleModel,
                QStringLiteral(
                    "The model used to open the store is incompatible with the one used to create the store: ")
                    + problem)};
        }
        return failed(QStringLiteral("cannot create the tables of ") + path);
    }
    if (!exec("COMMIT", &e))
        return failed(QStringLiteral("cannot write to ") + path);
    lastKey = maxKey;
    return {};
}

const QString& PersistentStore::path() const
{
    return d->path;
}

const ManagedObjectModel& PersistentStore::model() const
{
    return *d->model;
}

const ManagedObjectModelPtr& PersistentStore::modelPtr() const
{
    return d->model;
}

qint64 PersistentStore::newKey()
{
    return ++d->lastKey;
}

StoreResult<QList<PersistentStore::Row>> PersistentStore::fetch(const Query& query)
{
    if (query.limit < 0 || query.offset < 0)
        return Failure{
            StoreError::make(StoreError::Code::InvalidRequest, QStringLiteral("negative fetch limit or offset"))};
    const QList<const EntityDescription*> tables = d->tables(query);
    for (const EntityDescription* table : tables)
        if (auto order = recordorder::check(query.sortDescriptors, *table); !order)
            return Failure{order.error()};
    StoreError e;
    StoreError* error = &e;

    std::lock_guard guard(d->lock);
    QList<Row> rows;
    const bool single = tables.size() == 1;
    for (const EntityDescription* table : tables) {
        QString sql = QStringLiteral("SELECT ") + d->columns(*table) + QStringLiteral(" FROM ") + tableName(*table);
        QVariantList bindings;
        if (!Private::where(query, *table, sql, bindings, error))
            return Failure{e};
        sql += recordorder::orderBy(query.sortDescriptors, *table);
        // With several tables the rows are merged below, so each table gives the first offset+limit.
        const qint64 limit = single ? query.limit : (query.limit ? query.limit + query.offset : 0);
        const qint64 offset = single ? query.offset : 0;
        if (limit > 0 || offset > 0) {
            sql += QStringLiteral(" LIMIT ? OFFSET ?");
            bindings.append(limit > 0 ? limit : qint64(-1));
            bindings.append(offset);
        }
        sqlite3_stmt* s = d->statement(sql, error);
        if (!s || !Private::bindAll(s, bindings, 1, d->db, error))
            return Failure{e};
        const int n = table->attributeCount();
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            Row row;
            row.entity = table;
            row.key = sqlite3_column_int64(s, 0);
            row.values.resize(n);
            for (int i = 0; i < n; ++i)
                row.values[i] = Private::readColumn(s, i + 1, table->attributeAt(i));
            rows.append(std::move(row));
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return Failure{sqlError(d->db, rc, QStringLiteral("fetch"))};
    }
    if (!single && !rows.isEmpty()) {
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            return recordorder::compare(query.sortDescriptors, {a.entity, &a.values, a.key},
                                        {b.entity, &b.values, b.key})
                   < 0;
        });
        if (query.offset > 0)
            rows.remove(0, std::min<qsizetype>(rows.size(), query.offset));
        if (query.limit > 0 && rows.size() > query.limit)
            rows.resize(query.limit);
    }
    return rows;
}

StoreResult<QList<PersistentStore::Row>> PersistentStore::fetchAttributes(const Query& query, const QStringList& keys)
{
    const auto failWith = [](StoreError::Code code, const QString& text) -> StoreResult<QList<Row>> {
        return Failure{StoreError::make(code, text)};
    };
    if (query.limit < 0 || query.offset < 0)
        return failWith(StoreError::Code::InvalidRequest, QStringLiteral("negative fetch limit or offset"));
    const QList<const EntityDescription*> tables = d->tables(query);
    if (tables.size() != 1)
        return failWith(StoreError::Code::InvalidRequest,
                        QStringLiteral("a fetch of some attributes reads one table, not %1").arg(tables.size()));
    const EntityDescription& table = *tables.first();
    if (auto order = recordorder::check(query.sortDescriptors, table); !order)
        return failWith(order.error().code, order.error().description);
    QString sql = QStringLiteral("SELECT Z_PK");
    QVector<const AttributeDescription*> attributes;
    attributes.reserve(keys.size());
    for (const QString& key : keys) {
        const int index = table.indexOfAttribute(key);
        if (index < 0)
            return failWith(StoreError::Code::UnknownKey,
                            QStringLiteral("no attribute '%1' in '%2'").arg(key, table.name()));
        attributes.append(&table.attributeAt(index));
        sql += QStringLiteral(", ") + storagevalue::quotedIdentifier(key);
    }
    sql += QStringLiteral(" FROM ") + tableName(table);

    StoreError e;
    QVariantList bindings;
    if (!Private::where(query, table, sql, bindings, &e))
        return Failure{e};
    sql += recordorder::orderBy(query.sortDescriptors, table);
    if (query.limit > 0 || query.offset > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        bindings.append(query.limit > 0 ? query.limit : qint64(-1));
        bindings.append(query.offset);
    }
    // The reader when there is one, with a statement of this call; else the main connection.
    struct Reader
    {
        Private& d;
        sqlite3* connection = d.takeReader();
        ~Reader()
        {
            if (connection)
                d.returnReader(connection);
        }
    } reader{*d};
    sqlite3* db = reader.connection;
    std::unique_lock guard(d->lock, std::defer_lock);
    sqlite3_stmt* s = nullptr;
    if (db) {
        s = Private::prepareOn(db, sql, &e);
    } else {
        guard.lock();
        db = d->db;
        s = d->statement(sql, &e);
    }
    const auto finish = [&] {
        if (reader.connection)
            sqlite3_finalize(s);
        else if (s)
            sqlite3_reset(s);
    };
    if (!s || !Private::bindAll(s, bindings, 1, db, &e)) {
        finish();
        return Failure{e};
    }
    QList<Row> rows;
    const int n = int(attributes.size());
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Row row;
        row.entity = &table;
        row.key = sqlite3_column_int64(s, 0);
        row.values.resize(n);
        for (int i = 0; i < n; ++i)
            row.values[i] = Private::readColumn(s, i + 1, *attributes[i]);
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        const StoreError failure = sqlError(db, rc, QStringLiteral("fetch"));
        finish();
        return Failure{failure};
    }
    finish();
    return rows;
}

bool PersistentStore::Private::eachTable(const Query& query, const QString& select, StoreError* error,
                                         const std::function<bool(sqlite3_stmt*)>& step)
{
    for (const EntityDescription* table : tables(query)) {
        QString sql = select + tableName(*table);
        QVariantList bindings;
        if (!where(query, *table, sql, bindings, error))
            return false;
        sqlite3_stmt* s = statement(sql, error);
        if (!s || !bindAll(s, bindings, 1, db, error))
            return false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            if (!step(s))
                break;
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            setError(error, sqlError(db, rc, QStringLiteral("fetch")));
            return false;
        }
    }
    return true;
}

StoreResult<QList<qint64>> PersistentStore::fetchKeys(const Query& query)
{
    std::lock_guard guard(d->lock);
    QList<qint64> keys;
    StoreError e;
    const bool ok = d->eachTable(query, QStringLiteral("SELECT Z_PK FROM "), &e, [&](sqlite3_stmt* s) {
        keys.append(sqlite3_column_int64(s, 0));
        return true;
    });
    if (!ok)
        return Failure{e};
    return keys;
}

StoreResult<std::optional<std::pair<qint64, qint64>>> PersistentStore::keyBounds(const EntityDescription& entity)
{
    using Bounds = std::optional<std::pair<qint64, qint64>>;
    if (entity.isAbstract())
        return Bounds();
    std::lock_guard guard(d->lock);
    StoreError e;
    sqlite3_stmt* s = d->statement(QStringLiteral("SELECT min(Z_PK), max(Z_PK) FROM ") + tableName(entity), &e);
    if (!s)
        return Failure{e};
    const int rc = sqlite3_step(s);
    Bounds bounds;
    if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
        bounds = std::pair(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    sqlite3_reset(s);
    if (rc != SQLITE_ROW)
        return Failure{sqlError(d->db, rc, QStringLiteral("fetch"))};
    return bounds;
}

StoreResult<qint64> PersistentStore::count(const Query& query)
{
    std::lock_guard guard(d->lock);
    qint64 total = 0;
    StoreError e;
    const bool ok = d->eachTable(query, QStringLiteral("SELECT COUNT(*) FROM "), &e, [&](sqlite3_stmt* s) {
        total += sqlite3_column_int64(s, 0);
        return false;
    });
    if (!ok)
        return Failure{e};
    return total;
}

StoreResult<std::optional<PersistentStore::Row>> PersistentStore::fetchRow(const EntityDescription& entity, qint64 key)
{
    if (entity.isAbstract())
        return std::optional<Row>();
    std::lock_guard guard(d->lock);
    const QString sql = QStringLiteral("SELECT ") + d->columns(entity) + QStringLiteral(" FROM ") + tableName(entity)
                        + QStringLiteral(" WHERE Z_PK = ?");
    StoreError e;
    sqlite3_stmt* s = d->statement(sql, &e);
    if (!s)
        return Failure{e};
    sqlite3_bind_int64(s, 1, key);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(s);
        return std::optional<Row>();
    }
    if (rc != SQLITE_ROW) {
        sqlite3_reset(s);
        return Failure{sqlError(d->db, rc, QStringLiteral("fetch"))};
    }
    Row row;
    row.entity = &entity;
    row.key = key;
    row.values.resize(entity.attributeCount());
    for (int i = 0; i < entity.attributeCount(); ++i)
        row.values[i] = Private::readColumn(s, i + 1, entity.attributeAt(i));
    sqlite3_reset(s);
    return std::optional<Row>(std::move(row));
}

void PersistentStore::releaseCachedPages()
{
    {
        std::lock_guard guard(d->lock);
        sqlite3_db_release_memory(d->db);
    }
    std::lock_guard readers(d->readersLock);
    for (sqlite3* r : d->idleReaders)
        sqlite3_db_release_memory(r);
}

StoreResult<void> PersistentStore::apply(const QList<Change>& changes, const QList<SideEntry>& side)
{
    if (changes.isEmpty() && side.isEmpty())
        return {};
    {
        // Its BEGIN would wait in SQLite for the streamed write's end, holding the connection all
        // that time; waiting here keeps the connection free for reads. The wait is bounded, so that
        // a caller whom the stream's owner waits for is not kept forever.
        std::unique_lock streams(d->streamLock);
        d->streamEnded.wait_for(streams, std::chrono::milliseconds(kStreamedWriteWait),
                                [&] { return d->openStreams == 0; });
    }
    std::lock_guard guard(d->lock);
    StoreError e;
    if (!d->exec("BEGIN IMMEDIATE", &e))
        return Failure{e};
    if (!d->writeChanges(changes, &e) || !d->writeSideEntries(side, &e) || !d->exec("COMMIT", &e)) {
        d->exec("ROLLBACK", nullptr);
        return Failure{e};
    }
    QSet<const EntityDescription*> written;
    for (const Change& c : changes)
        written.insert(c.entity);
    d->countWrites(written);
    return {};
}

bool PersistentStore::Private::writeChanges(const QList<Change>& changes, StoreError* error)
{
    // The insert statements hold the rows' values without a copy: none is left bound after the call.
    struct Unbind
    {
        Private& d;
        ~Unbind()
        {
            for (const Private::InsertPlan& plan : std::as_const(d.insertPlans))
                sqlite3_clear_bindings(plan.statement);
        }
    } unbind{*this};
    for (const Change& c : changes) {
        if (!c.entity || c.entity->isAbstract()) {
            setError(error,
                     StoreError::make(StoreError::Code::InvalidRequest, QStringLiteral("no table for the change")));
            return false;
        }
        const EntityDescription& entity = *c.entity;
        QString sql;
        QVariantList bindings;
        switch (c.kind) {
        case Change::Kind::Insert:
            if (!insertRow(entity, c.key, c.values, error))
                return false;
            continue;
        case Change::Kind::Update: {
            QStringList sets;
            for (int i = 0; i < entity.attributeCount(); ++i) {
                if (i >= c.changed.size() || !c.changed.testBit(i))
                    continue;
                const AttributeDescription& a = entity.attributeAt(i);
                sets.append(storagevalue::quotedIdentifier(a.name()) + QStringLiteral(" = ?"));
                QVariant v = c.values.value(i);
                if (AttributeDescription::isAbsent(v))
                    v = a.absentValue(); // scalars are never absent in the store
                bindings.append(storagevalue::toStorage(a, v));
            }
            if (sets.isEmpty())
                continue;
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK = ?")
                      .arg(tableName(entity), sets.join(QStringLiteral(", ")));
            bindings.append(c.key);
            break;
        }
        case Change::Kind::Delete:
            sql = QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?").arg(tableName(entity));
            bindings.append(c.key);
            break;
        }
        sqlite3_stmt* s = statement(sql, error);
        if (!s || !bindAll(s, bindings, 1, db, error))
            return false;
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            setError(error, sqlError(db, rc, QStringLiteral("save")));
            return false;
        }
    }
    return true;
}

bool PersistentStore::Private::writeSideEntries(const QList<SideEntry>& side, StoreError* error)
{
    if (side.isEmpty())
        return true;
    sqlite3_stmt* s = statement(
        QStringLiteral("INSERT OR REPLACE INTO Z_SIDEENTRY (Z_SEQUENCE, Z_STATE, Z_DATA) VALUES (?, ?, ?)"), error);
    if (!s)
        return false;
    for (const SideEntry& entry : side) {
        int rc = sqlite3_bind_int64(s, 1, entry.sequence);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int(s, 2, entry.state);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_blob64(s, 3, entry.data.isNull() ? "" : entry.data.constData(),
                                     sqlite3_uint64(entry.data.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) {
            setError(error, sqlError(db, rc, QStringLiteral("save a side entry")));
            return false;
        }
    }
    return true;
}

StoreResult<QList<PersistentStore::SideEntry>> PersistentStore::sideEntries(bool withData)
{
    std::lock_guard guard(d->lock);
    StoreError e;
    sqlite3_stmt* s = d->statement(withData ? QStringLiteral("SELECT Z_SEQUENCE, Z_STATE, Z_DATA FROM Z_SIDEENTRY "
                                                             "ORDER BY Z_SEQUENCE")
                                            : QStringLiteral("SELECT Z_SEQUENCE, Z_STATE FROM Z_SIDEENTRY "
                                                             "ORDER BY Z_SEQUENCE"),
                                   &e);
    if (!s)
        return Failure{e};
    QList<SideEntry> entries;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        SideEntry entry{sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1), {}};
        if (withData)
            entry.data = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 2)), sqlite3_column_bytes(s, 2));
        entries.append(std::move(entry));
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        return Failure{sqlError(d->db, rc, QStringLiteral("read the side entries"))};
    return entries;
}

StoreResult<std::optional<QByteArray>> PersistentStore::sideEntryData(qint64 sequence)
{
    std::lock_guard guard(d->lock);
    StoreError e;
    sqlite3_stmt* s = d->statement(QStringLiteral("SELECT Z_DATA FROM Z_SIDEENTRY WHERE Z_SEQUENCE = ?"), &e);
    if (!s)
        return Failure{e};
    sqlite3_bind_int64(s, 1, sequence);
    std::optional<QByteArray> data;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        data = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return Failure{sqlError(d->db, rc, QStringLiteral("read a side entry"))};
    return data;
}

StoreResult<void> PersistentStore::markSideEntries(const QList<qint64>& sequences, int state, bool remove)
{
    if (sequences.isEmpty())
        return {};
    {
        std::lock_guard streams(d->streamLock);
        if (d->openStreams > 0)
            return Failure{StoreError::make(StoreError::Code::SqlFailure, QStringLiteral("a streamed write is open"))};
    }
    std::lock_guard guard(d->lock);
    StoreError e;
    if (!d->exec("BEGIN IMMEDIATE", &e))
        return Failure{e};
    sqlite3_stmt* s = d->statement(remove ? QStringLiteral("DELETE FROM Z_SIDEENTRY WHERE Z_SEQUENCE = ?")
                                          : QStringLiteral("UPDATE Z_SIDEENTRY SET Z_STATE = ? WHERE Z_SEQUENCE = ?"),
                                   &e);
    bool ok = s != nullptr;
    for (qsizetype i = 0; ok && i < sequences.size(); ++i) {
        int rc = remove ? SQLITE_OK : sqlite3_bind_int(s, 1, state);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(s, remove ? 1 : 2, sequences[i]);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            e = sqlError(d->db, rc, QStringLiteral("mark the side entries"));
            ok = false;
        }
    }
    if (!ok || !d->exec("COMMIT", &e)) {
        d->exec("ROLLBACK", nullptr);
        return Failure{e};
    }
    return {};
}

void PersistentStore::Private::countWrites(const QSet<const EntityDescription*>& written)
{
    std::lock_guard counting(writesLock);
    for (const EntityDescription* entity : written)
        ++writes[entity];
}

// The streamed write's connection (a store's Private of its own, for its statements and row
// buffers), the queue that writes on it, and what it wrote.
struct PersistentStore::StreamedWrite::State
{
    PersistentStore::Private* store = nullptr; // whose writes wait for this one
    std::unique_ptr<PersistentStore::Private> connection;
    OperationQueue queue{QStringLiteral("store streamed write"), 1};
    // Touched on the queue only.
    std::optional<StoreError> error;
    QSet<const EntityDescription*> written;
    bool begun = false;
    bool finished = false;
    std::atomic<bool> dropped{false}; // batches still queued are not written

    void fail(const StoreError& e)
    {
        if (!error)
            error = e;
    }
    bool ended = false;
    void end()
    {
        if (ended)
            return;
        ended = true;
        {
            std::lock_guard streams(store->streamLock);
            --store->openStreams;
        }
        store->streamEnded.notify_all();
    }
};

PersistentStore::StreamedWrite::StreamedWrite() : s(std::make_unique<State>())
{
}

PersistentStore::StreamedWrite::~StreamedWrite()
{
    if (!s)
        return;
    s->dropped = true;
    s->queue.addOperationAndWait([state = s.get()] {
        if (state->begun && !state->finished)
            state->connection->exec("ROLLBACK", nullptr);
        state->connection.reset(); // its statements and connection go on the thread that used them
    });
    s->end();
}

void PersistentStore::StreamedWrite::insert(QList<Change> rows)
{
    if (rows.isEmpty())
        return;
    s->queue.addOperation([state = s.get(), rows = std::move(rows)] {
        if (state->error || state->finished || state->dropped)
            return;
        StoreError e;
        for (const Change& c : rows) {
            if (c.kind != Change::Kind::Insert)
                continue;
            state->written.insert(c.entity);
            if (!c.entity || c.entity->isAbstract()) {
                state->fail(
                    StoreError::make(StoreError::Code::InvalidRequest, QStringLiteral("no table for the change")));
                break;
            }
            if (!state->connection->insertRow(*c.entity, c.key, c.values, &e)) {
                state->fail(e);
                break;
            }
        }
        // The values go with the batch: none stays bound.
        for (const Private::InsertPlan& plan : std::as_const(state->connection->insertPlans))
            sqlite3_clear_bindings(plan.statement);
    });
}

StoreResult<void> PersistentStore::StreamedWrite::finish(const QList<Change>& changes, const QList<SideEntry>& side)
{
    StoreResult<void> result;
    s->queue.addOperationAndWait([&, state = s.get()] {
        if (state->finished) {
            result = Failure{StoreError::make(StoreError::Code::InvalidRequest,
                                              QStringLiteral("a streamed write was finished already"))};
            return;
        }
        Private& c = *state->connection;
        StoreError e;
        if (!state->error && !(c.writeChanges(changes, &e) && c.writeSideEntries(side, &e) && c.exec("COMMIT", &e)))
            state->fail(e);
        if (state->error) {
            if (state->begun)
                c.exec("ROLLBACK", nullptr);
            result = Failure{*state->error};
        } else {
            for (const Change& change : changes)
                state->written.insert(change.entity);
            state->store->countWrites(state->written);
        }
        state->finished = true;
    });
    s->end(); // the store's other writers go on
    return result;
}

std::unique_ptr<PersistentStore::StreamedWrite> PersistentStore::startStreamedWrite()
{
    auto connection = std::make_unique<Private>();
    connection->path = d->path;
    connection->model = d->model;
    if (!d->openConnection(connection->db))
        return nullptr;
    StoreError e;
    if (!connection->exec("PRAGMA synchronous=NORMAL", &e) || !connection->exec("PRAGMA cache_size=-32768", &e))
        return nullptr;
    std::unique_ptr<StreamedWrite> write(new StreamedWrite);
    write->s->store = d.get();
    write->s->connection = std::move(connection);
    {
        std::lock_guard streams(d->streamLock);
        ++d->openStreams;
    }
    // Begun on its queue, as every later statement of the connection runs there. A write of the
    // main connection that runs meanwhile is waited for as apply() would wait for the connection
    // (each try waits the busy timeout), up to kStreamedWriteWait; a failure to begin fails finish().
    write->s->queue.addOperation([state = write->s.get()] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStreamedWriteWait);
        StoreError error;
        for (;;) {
            if (state->connection->exec("BEGIN IMMEDIATE", &error)) {
                state->begun = true;
                return;
            }
            const int code = error.userInfo.value(QStringLiteral("sqliteCode")).toInt() & 0xff;
            if (code != SQLITE_BUSY || state->dropped || std::chrono::steady_clock::now() >= deadline)
                break;
        }
        state->fail(error);
    });
    return write;
}

quint64 PersistentStore::writeCount(const EntityDescription& entity) const
{
    std::lock_guard guard(d->writesLock);
    quint64 count = 0;
    for (const EntityDescription* table : entity.concreteEntities())
        count += d->writes.value(table);
    return count;
}

PersistentStore::StatementCacheStats PersistentStore::statementCacheStats() const
{
    std::lock_guard guard(d->lock);
    return {qsizetype(d->recentStatements.size()), d->preparedCount};
}
