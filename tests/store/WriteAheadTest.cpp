#include "StoreFixture.h"

#include "store/ChangeSet.h"
#include "store/Predicate.h"

#include "foundation/Decimal.h"

#include "support/MainLoop.h"

#include <atomic>
#include <functional>

namespace {

const QString kDoc = QStringLiteral("DocumentSchema");
const QString kTitle = QStringLiteral("title");
const QString kNotes = QStringLiteral("notes");

class WriteAhead : public StoreFixture
{
protected:
    // Every document row of `on` as text: key, then each value with its type.
    QStringList rowsOf(PersistentStore& on) const
    {
        PersistentStore::Query q;
        q.entity = model->entity(kDoc);
        auto rows = on.fetch(q);
        EXPECT_TRUE(rows) << rows.error().description.toStdString();
        QStringList out;
        for (const PersistentStore::Row& row : rows.value_or(QList<PersistentStore::Row>())) {
            QString line = QString::number(row.key);
            for (const QVariant& v : row.values)
                line += u'|' + QString::fromLatin1(v.typeName()) + u':' + v.toString();
            out.append(line);
        }
        out.sort();
        return out;
    }

    static ManagedObject* byUid(const QList<ManagedObject*>& objects, const QString& uid)
    {
        for (ManagedObject* o : objects)
            if (o->value(QStringLiteral("uid")).toString() == uid)
                return o;
        return nullptr;
    }
};

} // namespace

// Records written ahead and then changed, set to the same value, deleted, or made after the last
// write ahead: the store ends with the rows of the same edits saved without writing ahead.
TEST_F(WriteAhead, TheStoreEndsWithTheRowsOfAnOrdinarySave)
{
    const std::function<void(const ManagedObjectContextPtr&, bool)> edits = [](const ManagedObjectContextPtr& c,
                                                                               bool ahead) {
        QList<ManagedObject*> made;
        for (int i = 0; i < 5; ++i)
            made.append(insertDoc(c, QStringLiteral("a%1").arg(i), QStringLiteral("first %1").arg(i)));
        if (ahead)
            c->writeInsertedAhead();
        byUid(made, QStringLiteral("a1"))->setValue(kTitle, QStringLiteral("changed after"));
        byUid(made, QStringLiteral("a2"))->setValue(kTitle, QStringLiteral("first 2")); // the same value
        c->deleteObject(byUid(made, QStringLiteral("a3")));
        if (ahead)
            c->writeInsertedAhead(); // nothing new to write
        made.append(insertDoc(c, QStringLiteral("b0"), QStringLiteral("second")));
        made.append(insertDoc(c, QStringLiteral("b1"), QStringLiteral("second")));
        if (ahead)
            c->writeInsertedAhead();
        c->deleteObject(byUid(made, QStringLiteral("b1")));
        byUid(made, QStringLiteral("a0"))->setValue(kNotes, QStringLiteral("noted"));
        byUid(made, QStringLiteral("b0"))->setValue(QStringLiteral("amount"), QVariant::fromValue(Decimal(qint64(7))));
        insertDoc(c, QStringLiteral("c0"), QStringLiteral("never written ahead"));
    };

    auto plainStore = PersistentStore::open(dir.filePath(QStringLiteral("plain.sqlite")), model);
    ASSERT_TRUE(plainStore);
    const auto plainMain = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, *plainStore);
    QList<qsizetype> insertedReported;
    for (const auto& [root, ahead] : {std::pair{plainMain, false}, std::pair{main, true}}) {
        auto child = root->zqPrivateMOC();
        ChangeRecorder saved;
        saved.attach(*child, ContextEvent::DidSave);
        bool ok = false;
        StoreError error;
        child->performAndWait([&, ahead = ahead] {
            edits(child, ahead);
            const auto result = child->saveDirectlyToStore();
            ok = result.ok();
            if (!result)
                error = result.error();
        });
        ASSERT_TRUE(ok) << error.description.toStdString();
        ASSERT_EQ(saved.sets.size(), 1);
        insertedReported.append(saved.sets.first().inserted.size());
    }
    const QStringList expected = rowsOf(**plainStore);
    EXPECT_EQ(expected.size(), 6); // all but a3 and b1
    EXPECT_EQ(rowsOf(*store), expected);
    EXPECT_EQ(insertedReported.value(1), insertedReported.value(0));
}

// While a write ahead is open the store's other users see the last committed state, and a save of
// theirs waits for it and then goes through.
TEST_F(WriteAhead, OthersSeeNothingUntilTheSaveAndTheirSavesWait)
{
    insertDoc(main, QStringLiteral("before"));
    ASSERT_TRUE(main->save());
    auto child = main->zqPrivateMOC();
    child->performAndWait([&] {
        insertDoc(child, QStringLiteral("ahead 1"));
        insertDoc(child, QStringLiteral("ahead 2"));
        child->writeInsertedAhead();
    });
    PersistentStore::Query all;
    all.entity = model->entity(kDoc);
    EXPECT_EQ(store->count(all).value_or(-1), 1);

    auto other = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::PrivateQueue, store);
    std::atomic<bool> otherDone = false;
    std::atomic<bool> otherSaved = false;
    other->perform([&] {
        insertDoc(other, QStringLiteral("other"));
        otherSaved = other->save().ok();
        otherDone = true;
    });
    bool ok = false;
    child->performAndWait([&] { ok = child->saveDirectlyToStore().ok(); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return otherDone.load(); }));
    EXPECT_TRUE(otherSaved);
    EXPECT_EQ(store->count(all).value_or(-1), 4);
}

// A save to the parent instead, or the context's end without a save, leaves nothing of what was
// written ahead, and the store takes other writes after.
TEST_F(WriteAhead, DroppedWithoutASaveToTheStore)
{
    struct Case
    {
        const char* name;
        bool saveToParent;
    };
    const Case cases[] = {{"saved to the parent", true}, {"never saved", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mine = QStringLiteral("child, ") + QString::fromLatin1(c.name);
        const QString mainOne = QStringLiteral("main, ") + QString::fromLatin1(c.name);
        const auto count = [&](const QString& uid) {
            PersistentStore::Query q;
            q.entity = model->entity(kDoc);
            q.predicate = Predicate::parse(QStringLiteral("uid == %@"), {uid});
            return store->count(q).value_or(-1);
        };
        auto child = main->zqPrivateMOC();
        child->performAndWait([&] {
            insertDoc(child, mine);
            child->writeInsertedAhead();
            if (c.saveToParent) {
                EXPECT_TRUE(child->save());
            }
        });
        child.reset();
        EXPECT_EQ(count(mine), 0);
        insertDoc(main, mainOne);
        ASSERT_TRUE(main->save());
        EXPECT_EQ(count(mainOne), 1);
        EXPECT_EQ(count(mine), c.saveToParent ? 1 : 0);
    }
}
