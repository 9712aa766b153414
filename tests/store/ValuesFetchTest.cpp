/*
 * Checks executeValuesFetch(), which answers a request with rows of attribute values, against the
 * objects that executeFetchRequest() gives for the same request. The tests go from saved rows to
 * unsaved changes, abstract entities, ranges of keys and many threads at once. Most reads go
 * through a new child of `main`, which holds no records yet but sees what `main` has pending.
 */
#include "StoreFixture.h"

#include "foundation/Decimal.h"

#include <QDateTime>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString kDoc = QStringLiteral("DocumentSchema");
// The order fixes the columns of a row: the tests take uid as column 0 and title as column 1.
const QStringList kKeys = {QStringLiteral("uid"),  QStringLiteral("title"), QStringLiteral("gross"),
                           QStringLiteral("date"), QStringLiteral("star"),  QStringLiteral("syncTime_")};

class ValuesFetch : public StoreFixture
{
protected:
    // The values a fetch of `context` gives, and what its objects read for the same request.
    static QList<QVector<QVariant>> values(const ManagedObjectContextPtr& context, const FetchRequest& request,
                                           const QStringList& keys = kKeys)
    {
        // Filled inside the block that the context runs on its own queue. performAndWait() returns
        // only when the block is done, so the list can be captured by reference.
        QList<QVector<QVariant>> found;
        context->performAndWait([&] {
            const auto fetched = context->executeValuesFetch(request, keys);
            EXPECT_TRUE(fetched) << (fetched ? std::string() : fetched.error().description.toStdString());
            if (fetched)
                found = *fetched;
        });
        return found;
    }
    // The yardstick for values(): reads the same keys one by one from the fetched objects, in the
    // order of the request.
    static QList<QVector<QVariant>> objectValues(const ManagedObjectContextPtr& context, const FetchRequest& request,
                                                 const QStringList& keys = kKeys)
    {
        QList<QVector<QVariant>> found;
        context->performAndWait([&] {
            const auto fetched = context->executeFetchRequest(request);
            ASSERT_TRUE(fetched);
            for (const ManagedObject* o : *fetched) {
                QVector<QVariant> row;
                for (const QString& key : keys)
                    row.append(o->value(key));
                found.append(row);
            }
        });
        return found;
    }
    static QStringList column(const QList<QVector<QVariant>>& rows, int index)
    {
        QStringList texts;
        // A row too short for the index gives an empty text instead of failing.
        for (const QVector<QVariant>& row : rows)
            texts.append(row.value(index).toString());
        return texts;
    }
};

// Sorted so that results can be compared as lists. A limit of 0 means no limit.
FetchRequest byTitle(const PredicatePtr& predicate = {}, qint64 limit = 0)
{
    FetchRequest request(kDoc, predicate);
    request.sortDescriptors = {SortDescriptor(QStringLiteral("title"))};
    request.fetchLimit = limit;
    return request;
}

} // namespace

TEST_F(ValuesFetch, StoredRowsAnswerAsTheirObjectsReadThem)
{
    ManagedObject* rent = insertDoc(main, QStringLiteral("r"), QStringLiteral("Rent"));
    // Made from text, so that the amount is exactly 950.10 with no binary rounding.
    rent->setValue(QStringLiteral("gross"), QVariant::fromValue(Decimal::fromString(u"950.10")));
    rent->setValue(QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    rent->setValue(QStringLiteral("star"), true);
    insertDoc(main, QStringLiteral("c"), QStringLiteral("Chair")); // no amount, date, star or sync time
    insertDoc(main, QStringLiteral("a"), QStringLiteral("Apples"))->setValue(QStringLiteral("deleted_"), true);
    ASSERT_TRUE(main->save());

    // Absent values read as the attribute's absent value (a scalar's zero, a flag's false), as
    // the objects' value() gives them; the request's predicate, order and limit apply.
    const FetchRequest live = byTitle(Predicate::parse(QStringLiteral("deleted_ != TRUE")));
    auto reader = main->zqPrivateMOC();
    const auto found = values(reader, live);
    // The objects come from a child of their own, so `reader` answers without having them
    // registered.
    EXPECT_EQ(found, objectValues(main->zqPrivateMOC(), live));
    // Neither record ever had `deleted_` set, so the predicate has to match an absent flag too,
    // which a bare SQL comparison with NULL would not do.
    EXPECT_EQ(column(found, 1), (QStringList{QStringLiteral("Chair"), QStringLiteral("Rent")}));
    EXPECT_EQ(values(reader, byTitle({}, 2)).size(), 2);
    // Without the predicate the deleted "Apples" takes part again and comes first by title.
    EXPECT_EQ(column(values(reader, byTitle({}, 1)), 1), QStringList{QStringLiteral("Apples")});

    // A save made after a fetch is read by the next one.
    rent->setValue(QStringLiteral("title"), QStringLiteral("Annual rent"));
    ASSERT_TRUE(main->save());
    // The new title now sorts before "Chair", so the order follows the saved value as well.
    EXPECT_EQ(column(values(main->zqPrivateMOC(), live), 1),
              (QStringList{QStringLiteral("Annual rent"), QStringLiteral("Chair")}));
}

TEST_F(ValuesFetch, UnsavedChangesAndRegisteredRecordsTakePart)
{
    ManagedObject* kept = insertDoc(main, QStringLiteral("kept"), QStringLiteral("b"));
    ManagedObject* gone = insertDoc(main, QStringLiteral("gone"), QStringLiteral("c"));
    insertDoc(main, QStringLiteral("same"), QStringLiteral("e"));
    ASSERT_TRUE(main->save());
    insertDoc(main, QStringLiteral("new"), QStringLiteral("a"));  // inserted, not saved
    kept->setValue(QStringLiteral("title"), QStringLiteral("d")); // changed, not saved
    main->deleteObject(gone);                                     // deleted, not saved

    const auto child = main->zqPrivateMOC();
    // The child sees what its parent has pending: the new "a", "d" in place of the stored "b", no
    // "c", and the untouched "e".
    EXPECT_EQ(column(values(child, byTitle()), 1),
              (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e")}));
    // The limit counts after the pending changes are merged in. Applied to the stored rows alone
    // it would have picked the record stored as "b".
    EXPECT_EQ(column(values(child, byTitle({}, 1)), 0), QStringList{QStringLiteral("new")});

    // Saved, then edited in a context that has the record registered: that context reads its own
    // edit, a fresh one the stored value.
    ASSERT_TRUE(main->save());
    ManagedObject* same = main->zqFetch(kDoc, Predicate::parse(QStringLiteral("uid = 'same'"))).value(0);
    ASSERT_TRUE(same);
    main->performAndWait([&] { same->setValue(QStringLiteral("title"), QStringLiteral("f")); });
    EXPECT_EQ(column(values(main, byTitle()), 1),
              (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("f")}));
    // A child reads through `main` and would see the pending "f", so the edit is undone before the
    // stored "e" can be expected.
    main->rollback();
    EXPECT_EQ(column(values(main->zqPrivateMOC(), byTitle()), 1),
              (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e")}));
}

TEST_F(ValuesFetch, AbstractEntitiesAndWrongKeys)
{
    insertDoc(main, QStringLiteral("d"), QStringLiteral("Invoice"));
    ManagedObject* contact = main->insertNewObject(QStringLiteral("ContactSchema"));
    contact->setValue(QStringLiteral("uid"), QStringLiteral("k"));
    contact->setValue(QStringLiteral("title"), QStringLiteral("Acme"));
    ASSERT_TRUE(main->save());

    // Every kind below an abstract entity, read through its records.
    FetchRequest all(QStringLiteral("BaseSchema"));
    all.sortDescriptors = {SortDescriptor(QStringLiteral("title"))};
    const QStringList keys = {QStringLiteral("uid"), QStringLiteral("title")};
    // Only keys that the abstract entity declares itself can be asked for here, since its records
    // are of different kinds.
    EXPECT_EQ(column(values(main->zqPrivateMOC(), all, keys), 1),
              (QStringList{QStringLiteral("Acme"), QStringLiteral("Invoice")}));

    const auto child = main->zqPrivateMOC();
    child->performAndWait([&] {
        // `iban` exists, but on ContactSchema. One unknown key refuses the whole request; the
        // known `uid` is not answered alone.
        const auto unknown =
            child->executeValuesFetch(FetchRequest(kDoc), {QStringLiteral("uid"), QStringLiteral("iban")});
        ASSERT_FALSE(unknown);
        EXPECT_EQ(unknown.error().code, StoreError::Code::UnknownKey);
        const auto entity = child->executeValuesFetch(FetchRequest(QStringLiteral("NoSchema")), keys);
        ASSERT_FALSE(entity);
        EXPECT_EQ(entity.error().code, StoreError::Code::UnknownEntity);
    });
    // The store by itself refuses an abstract entity; it is the context that answers such a
    // request through the records, as above.
    PersistentStore::Query query{model->entity(QStringLiteral("BaseSchema")), {}, {}, 0, 0, true};
    const auto refused = store->fetchAttributes(query, keys);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, StoreError::Code::InvalidRequest);
}

TEST_F(ValuesFetch, StretchesOfKeysTogetherHoldEveryRecordOnce)
{
    QList<ManagedObject*> docs;
    // Padded to two digits, so the uids sort as d00 to d11 in the order of insertion.
    for (int i = 0; i < 12; ++i)
        docs.append(
            insertDoc(main, QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("t%1").arg(i)));
    ASSERT_TRUE(main->save());
    // Two layers: the outer one says whether the query worked, the inner one is empty when the
    // table has no records.
    const auto bounds = store->keyBounds(*model->entity(kDoc));
    ASSERT_TRUE(bounds && *bounds);
    EXPECT_FALSE(*store->keyBounds(*model->entity(QStringLiteral("ContactSchema")))); // an empty table
    // With keys 1 to 12, for example, this is 6: five records fall below it and seven from it on.
    const qint64 middle = ((*bounds)->first + (*bounds)->second) / 2;
    const auto stretch = [&](qint64 from, qint64 before) {
        FetchRequest request = byTitle(Predicate::parse(QStringLiteral("deleted_ != TRUE")));
        // The lower bound is part of the stretch and the upper one is not, so the record at
        // `middle` belongs to the second half only. A bound of 0 leaves that side open.
        request.keysFrom = from;
        request.keysBefore = before;
        return request;
    };
    // Puts the same stretch through all three ways of asking, for values, for objects and for a
    // count, and they have to agree.
    const auto uidsOf = [&](const FetchRequest& request) {
        QStringList uids = column(values(main->zqPrivateMOC(), request), 0);
        const QStringList fromObjects = column(objectValues(main->zqPrivateMOC(), request), 0);
        EXPECT_EQ(uids, fromObjects);
        // Stays -1 if the count fails, which no list size can equal.
        qint64 counted = -1;
        const auto child = main->zqPrivateMOC();
        child->performAndWait([&] { counted = child->countForFetchRequest(request).value_or(-1); });
        EXPECT_EQ(counted, uids.size());
        return uids;
    };
    // Joined as a list, not a set: a record found in both halves would appear twice and one found
    // in neither would be missing, and both differ from `all`.
    const auto split = [&] {
        QStringList joined = uidsOf(stretch(0, middle)) + uidsOf(stretch(middle, 0));
        joined.sort();
        return joined;
    };
    QStringList all = column(values(main->zqPrivateMOC(), stretch(0, 0)), 0);
    all.sort();
    EXPECT_EQ(all.size(), 12);
    EXPECT_EQ(split(), all);
    // With one half empty the comparison above would hold without splitting anything.
    EXPECT_FALSE(uidsOf(stretch(0, middle)).isEmpty());
    EXPECT_FALSE(uidsOf(stretch(middle, 0)).isEmpty());

    // Unsaved records fall into the stretch of their key: a new one after the stored ones, an
    // edited one and a deleted one where they were.
    insertDoc(main, QStringLiteral("new"), QStringLiteral("n"));
    // The first and the last record inserted, so that an edit and a deletion fall on different
    // sides of `middle`.
    docs[0]->setValue(QStringLiteral("title"), QStringLiteral("edited"));
    main->deleteObject(docs[11]);
    // The expected list follows the pending changes: one more, one less, and still twelve records.
    all.append(QStringLiteral("new"));
    all.removeAll(QStringLiteral("d11"));
    all.sort();
    EXPECT_EQ(split(), all);
    EXPECT_TRUE(uidsOf(stretch(middle, 0)).contains(QStringLiteral("new")));
}

TEST_F(ValuesFetch, LongReadsRunAtOnce)
{
    for (int i = 0; i < 200; ++i)
        insertDoc(main, QStringLiteral("d%1").arg(i), QStringLiteral("t%1").arg(i));
    ASSERT_TRUE(main->save());
    // More readers at once than the store keeps connections for: each waits for one and reads all.
    std::vector<std::thread> threads;
    // Counted by all threads at once, hence atomic. The threads only count, and the one check is
    // made after they are done.
    std::atomic<int> complete{0};
    PersistentStore::Query query{model->entity(kDoc), {}, {}, 0, 0, true};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // A read counts only if it succeeds and holds all 200 rows; a failed or partial one
            // leaves the total short.
            for (int round = 0; round < 5; ++round)
                if (const auto rows = store->fetchAttributes(query, {QStringLiteral("uid")});
                    rows && rows->size() == 200)
                    ++complete;
        });
    // The threads use `query`, `complete` and the fixture by reference, so they must end before
    // the test does and before the total is read.
    for (std::thread& thread : threads)
        thread.join();
    // 8 threads with 5 rounds each.
    EXPECT_EQ(complete.load(), 40);
}
