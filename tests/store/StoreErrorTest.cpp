/*
 * Puts the store through requests, values, files and models it must refuse, and checks both sides
 * of each refusal: what the caller gets back and what is logged. Requests to a context answer
 * empty, zero, null or false, a failed setup throws, and a malformed model comes back as an error
 * value. The fixture saves one record titled "kept" first, so a refused request that answered with
 * all records, or a failed write that reached the file, would show.
 */
#include "StoreFixture.h"

#include "store/Predicate.h"
#include "store/StoreSetup.h"

#include "foundation/XLogThrowException.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace {

class StoreErrors : public StoreFixture
{
protected:
    // The base has to run first: it opens the store and creates `main`, which the insert below
    // uses.
    void SetUp() override
    {
        StoreFixture::SetUp();
        ManagedObject* o = main->insertNewObject(QStringLiteral("DocumentSchema"));
        o->setValue(QStringLiteral("title"), QStringLiteral("kept"));
        ASSERT_TRUE(main->save());
        // value(0) of an empty list is a null pointer, so a fetch that finds nothing fails at the
        // assertion below instead of reading past the end.
        doc = main->zqFetch(QStringLiteral("DocumentSchema")).value(0);
        ASSERT_TRUE(doc);
    }
    ManagedObject* doc = nullptr;
};

// Hands back `root` so that the call can stand where a bundle path is wanted. Opening with
// WriteOnly truncates, so writing the same bundle twice, as the setup test does with "good",
// replaces the model. The file is flushed and closed when `f` goes out of scope, before the caller
// can load it.
QString writeBundle(const QString& root, const QByteArray& modelJson)
{
    // QFile creates a file but not its folders, so the folder must exist before the open.
    QDir(root).mkpath(QStringLiteral("model"));
    QFile f(root + QStringLiteral("/model/model.json"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(modelJson);
    return root;
}

} // namespace

// Fetches and counts that cannot run log a store error and answer empty, never all records.
TEST_F(StoreErrors, BadRequestsLogAndAnswerEmpty)
{
    struct Row
    {
        const char* entity;
        const char* format;
        QVariantList arguments;
        // A piece of text that each error logged for this row must contain, so that a refusal for
        // some other reason fails the test.
        const char* logged;
    };
    // One row for each reason to refuse: broken syntax, a missing argument, an unknown key, a key
    // given through %K, a text for a date, a number for a text operator, and an unknown entity.
    // The %K row passes a quote and SQL text, which must be looked up as one attribute name and so
    // not be found.
    const QList<Row> rows = {
        {"DocumentSchema", "title == 'kept' AND", {}, "unable to parse"},
        {"DocumentSchema", "title == %@", {}, "too few arguments"},
        {"DocumentSchema", "nosuchkey == 'kept'", {}, "keypath nosuchkey not found"},
        {"DocumentSchema", "%K == 'kept'", {QStringLiteral("title\" OR 1=1 --")}, "not found"},
        {"DocumentSchema", "date == %@", {QStringLiteral("kept")}, "does not fit"},
        {"DocumentSchema", "title BEGINSWITH %@", {42}, "does not fit"},
        {"NoSuchEntity", "title == 'kept'", {}, "no entity named"},
    };
    for (const Row& row : rows) {
        // A capture for each row, because the counts below are for one row only.
        testsupport::LogCapture log;
        const QString entity = QString::fromUtf8(row.entity);
        // Parsing a bad format does not fail here: the predicate carries the problem along, and
        // the fetch and the count each report it when they run.
        const PredicatePtr p = Predicate::parse(QString::fromUtf8(row.format), row.arguments);
        EXPECT_TRUE(main->zqFetch(entity, p).isEmpty()) << row.format;
        EXPECT_EQ(main->zqCount(entity, p), 0) << row.format;
        // Two errors, one from the fetch and one from the count.
        EXPECT_EQ(log.count(QStringLiteral("CoreData Error: "), MuraLog::Warning), 2) << row.format;
        for (const auto& entry : log.entries()) {
            if (entry.message.startsWith(QLatin1String("CoreData Error: "))) {
                EXPECT_TRUE(entry.message.contains(QString::fromUtf8(row.logged))) << entry.message.toStdString();
            }
        }
        // Every error is followed by a line of details, so there are two of these as well.
        EXPECT_EQ(log.count(QStringLiteral("  UserInfo: "), MuraLog::Warning), 2) << row.format;
    }
    // A sort key the entity lacks and a negative limit are refused the same way.
    testsupport::LogCapture log;
    // The lambda changes the request before it runs, here to sort by a key that DocumentSchema
    // does not have.
    EXPECT_TRUE(
        main->zqFetch(QStringLiteral("DocumentSchema"),
                      [](FetchRequest& r) { r.sortDescriptors = {SortDescriptor(QStringLiteral("nosuchkey"))}; })
            .isEmpty());
    EXPECT_TRUE(main->zqFetch(QStringLiteral("DocumentSchema"), [](FetchRequest& r) { r.fetchLimit = -1; }).isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("CoreData Error: ")), 2);
}

TEST_F(StoreErrors, BadValuesLeaveTheRecordUnchanged)
{
    testsupport::LogCapture log;
    // Each call breaks one rule: an unknown key, then values of the wrong type or size. A text
    // that looks like a date is not converted for a date attribute.
    EXPECT_FALSE(doc->setValue(QStringLiteral("nosuchkey"), 1));
    EXPECT_FALSE(doc->setValue(QStringLiteral("date"), QStringLiteral("2024-01-01")));
    EXPECT_FALSE(doc->setValue(QStringLiteral("title"), 5));
    // `pages` is an int16, whose largest value is 32767. Cut down to 16 bits, 40000 would be
    // stored as -25536, so it has to be refused.
    EXPECT_FALSE(doc->setValue(QStringLiteral("pages"), 40000));
    // The primitive setter checks the type too, so a decimal attribute takes no text through it
    // either.
    EXPECT_FALSE(doc->setPrimitiveValue(QStringLiteral("amount"), QStringLiteral("12.50")));
    // One error for each of the five calls above. The inserts at the end come after this count, so
    // whatever they log cannot disturb it.
    EXPECT_EQ(log.count(QString(), MuraLog::Error), 5);
    // A refused value must not mark the record as changed, or the next save would have something
    // to write.
    EXPECT_FALSE(doc->hasChanges());
    EXPECT_FALSE(main->hasChanges());
    EXPECT_EQ(doc->value(QStringLiteral("title")), QStringLiteral("kept"));
    // An abstract entity has no records of its own, so inserting one gives null, just as an
    // unknown name does.
    EXPECT_FALSE(main->insertNewObject(QStringLiteral("BaseSchema")));
    EXPECT_FALSE(main->insertNewObject(QStringLiteral("NoSuchEntity")));
}

// A save the file refuses reports NO, is logged, writes nothing and keeps the changes pending.
TEST_F(StoreErrors, FailedSaveKeepsTheChanges)
{
    // An update the file could take, pending together with an insert it will refuse. If the save
    // were not one transaction, the new title would stay in the file.
    doc->setValue(QStringLiteral("title"), QStringLiteral("changed"));
    ManagedObject* added = main->insertNewObject(QStringLiteral("ContactSchema"));
    {
        // The table is dropped through a second connection while the store is open, so the trouble
        // only shows when the save runs its statements.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "DROP TABLE \"ContactSchema\"", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    testsupport::LogCapture log;
    EXPECT_FALSE(main->zqSaveAndHandleError());
    EXPECT_TRUE(log.contains(QStringLiteral("CoreData Error: "), MuraLog::Warning));
    EXPECT_TRUE(main->hasChanges());
    EXPECT_TRUE(added->isInserted());
    // The record gets no object ID from the failed save and still counts as inserted, so a later
    // save can try again.
    EXPECT_FALSE(added->zqObjectID().has_value());
    EXPECT_TRUE(doc->isUpdated());
    // Nothing of the failed transaction reached the file.
    sqlite3* check = nullptr;
    // Read through a plain SQLite connection, because the context would answer with its own
    // pending title "changed".
    ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &check), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(check, "SELECT title FROM \"DocumentSchema\"", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "kept");
    // A statement must be finalized before its connection closes; sqlite3_close refuses with
    // SQLITE_BUSY otherwise.
    sqlite3_finalize(s);
    sqlite3_close(check);
}

TEST_F(StoreErrors, SetupErrorsThrowAfterLogging)
{
    const QString db = dir.filePath(QStringLiteral("setup.sqlite"));
    {
        testsupport::LogCapture log;
        // EXPECT_THROW only looks at the type, so the inner catch compares the message and then
        // throws the same exception on.
        EXPECT_THROW(
            {
                try {
                    // This folder was never created, so the lookup of the model fails before the
                    // database matters.
                    zqSetupCoreDataStack(db, dir.filePath(QStringLiteral("empty-bundle")));
                } catch (const XLogThrowException& e) {
                    EXPECT_EQ(e.message(), QStringLiteral("Error finding model in bundle"));
                    throw;
                }
            },
            XLogThrowException);
        EXPECT_TRUE(log.contains(QStringLiteral("Error finding model in bundle"), MuraLog::Error));
    }
    {
        testsupport::LogCapture log;
        // The JSON is well formed, but "money" is not an attribute type the loader knows.
        const QString bundle =
            writeBundle(dir.filePath(QStringLiteral("bad")),
                        "{\"entities\":[{\"name\":\"A\",\"attributes\":[{\"name\":\"x\",\"type\":\"money\"}]}]}");
        EXPECT_THROW(zqSetupCoreDataStack(db, bundle), XLogThrowException);
        EXPECT_TRUE(log.contains(QStringLiteral("Error loading model from bundle at "), MuraLog::Error));
    }
    {
        testsupport::LogCapture log;
        const QString bundle = writeBundle(dir.filePath(QStringLiteral("good")), testModelJson());
        // The model loads this time, so the failure is the store's and comes as a CoreDataError.
        // The folders of the path do not exist and are not created.
        EXPECT_THROW(zqSetupCoreDataStack(dir.filePath(QStringLiteral("no/such/folder/x.sqlite")), bundle),
                     CoreDataError);
        EXPECT_TRUE(log.contains(QStringLiteral("Error adding persistent store: "), MuraLog::Error));
        // A file that is not a database.
        QFile junk(dir.filePath(QStringLiteral("junk.sqlite")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // 4096 bytes without the header that SQLite expects at the start of a database file.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        EXPECT_THROW(zqSetupCoreDataStack(junk.fileName(), bundle), CoreDataError);
    }
    {
        // The same file opened with a model whose tables differ.
        const QString bundle = writeBundle(
            dir.filePath(QStringLiteral("other")),
            "{\"entities\":[{\"name\":\"DocumentSchema\",\"attributes\":[{\"name\":\"x\",\"type\":\"string\"}]}]}");
        // The fixture already made this file with the full model, so its DocumentSchema table
        // lacks the column `x` that this model asks for.
        EXPECT_THROW(zqSetupCoreDataStack(dbPath(), bundle), CoreDataError);
    }
    // The good bundle gives a main context with the workspace and an undo manager.
    const QString bundle = writeBundle(dir.filePath(QStringLiteral("good")), testModelJson());
    // The first two setups named this same path but failed on their model, which must not hinder a
    // later setup with a good one.
    auto context = zqSetupCoreDataStack(db, bundle, QStringLiteral("ws"));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->concurrencyType(), ManagedObjectContext::ConcurrencyType::MainQueue);
    EXPECT_EQ(context->userInfoValue(QStringLiteral("workspace")), QStringLiteral("ws"));
    EXPECT_TRUE(context->undoManager());
}

TEST(ModelLoader, RejectsMalformedModels)
{
    // In order: no JSON, no entities, an entity without a name, a missing parent, parents in a
    // circle, an entity named twice, an attribute named twice, an inherited attribute declared
    // again, and an index on an attribute that does not exist.
    const QList<QByteArray> bad = {
        "not json",
        "{}",
        "{\"entities\":[{\"attributes\":[]}]}",
        "{\"entities\":[{\"name\":\"A\",\"parent\":\"Missing\"}]}",
        "{\"entities\":[{\"name\":\"A\",\"parent\":\"B\"},{\"name\":\"B\",\"parent\":\"A\"}]}",
        "{\"entities\":[{\"name\":\"A\"},{\"name\":\"A\"}]}",
        "{\"entities\":[{\"name\":\"A\",\"attributes\":[{\"name\":\"x\",\"type\":\"string\"},{\"name\":\"x\",\"type\":"
        "\"date\"}]}]}",
        "{\"entities\":[{\"name\":\"A\",\"attributes\":[{\"name\":\"x\",\"type\":\"string\"}]},{\"name\":\"B\","
        "\"parent\":\"A\",\"attributes\":[{\"name\":\"x\",\"type\":\"string\"}]}]}",
        "{\"entities\":[{\"name\":\"A\",\"attributes\":[],\"indexes\":[[\"missing\"]]}]}",
    };
    for (const QByteArray& json : bad) {
        const auto model = ManagedObjectModel::fromJson(json);
        // Has to stop the test, since the error below may only be read when there is no model.
        ASSERT_FALSE(model) << json.constData();
        EXPECT_FALSE(model.error().description.isEmpty()) << json.constData();
    }
    // Parents may come after their children; attributes are inherited first.
    const auto loaded = ManagedObjectModel::fromJson(
        "{\"entities\":[{\"name\":\"B\",\"parent\":\"A\",\"attributes\":[{\"name\":\"y\",\"type\":\"int16\"}]},"
        "{\"name\":\"A\",\"abstract\":true,\"attributes\":[{\"name\":\"x\",\"type\":\"string\"}]}]}");
    ASSERT_TRUE(loaded);
    const ManagedObjectModelPtr model = *loaded;
    // B is listed before its parent A, yet A's `x` comes before B's own `y`.
    EXPECT_EQ(model->entity(QStringLiteral("B"))->attributeNames(),
              (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_TRUE(model->entity(QStringLiteral("B"))->isKindOfEntity(*model->entity(QStringLiteral("A"))));
}

TEST(ModelLoader, TheBundledModelLoads)
{
    for (const QString& bundle : {ManagedObjectModel::mainBundlePath(), ManagedObjectModel::sourceBundlePath()}) {
        const QString path = ManagedObjectModel::modelPathInBundle(bundle);
        // An empty path means that no model was found in the bundle; the test is then skipped, not
        // failed.
        if (path.isEmpty())
            GTEST_SKIP() << "no model resource in " << bundle.toStdString();
        const auto model = ManagedObjectModel::fromFile(path);
        EXPECT_TRUE(model) << model.error().description.toStdString();
    }
}
