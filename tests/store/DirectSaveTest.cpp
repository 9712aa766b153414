/*
 * Checks saveDirectlyToStore(), with which a child context writes its pending changes straight to
 * the store instead of handing them to its parent. The tests change records in main or in contexts
 * below it, save, and then compare the rows on disk, the state of the saving context and the state
 * of its ancestors. Ancestors are expected to refresh the records they already hold and to load
 * nothing new. Work on a child context runs inside performAndWait(), while main is used directly
 * from the test.
 */
#include "StoreFixture.h"

#include "store/ChangeSet.h"
#include "store/Predicate.h"

#include "support/MainLoop.h"

#include <QSet>

namespace {

const QString kDoc = QStringLiteral("DocumentSchema");
const QString kUid = QStringLiteral("uid");
const QString kTitle = QStringLiteral("title");
const QString kNotes = QStringLiteral("notes");

class DirectSave : public StoreFixture
{
protected:
    // Gives null when no record has the uid, because value(0) on an empty list returns a default
    // pointer. On a child context it has to run inside performAndWait(), as the tests do.
    static ManagedObject* fetchUid(const ManagedObjectContextPtr& context, const QString& uid)
    {
        return context->zqFetch(kDoc, Predicate::parse(QStringLiteral("uid = %@"), {uid})).value(0);
    }

    // A set of pointers lets the tests compare which objects a context holds before and after a
    // save, whatever order registeredObjects() returns them in.
    static QSet<ManagedObject*> registered(const ManagedObjectContextPtr& context)
    {
        QSet<ManagedObject*> set;
        context->performAndWait([&] {
            for (ManagedObject* o : context->registeredObjects())
                set.insert(o);
        });
        return set;
    }
};

} // namespace

TEST_F(DirectSave, ChildWritesToTheStoreAndTheParentOnlyRefreshesWhatItHolds)
{
    insertDoc(main, QStringLiteral("kept"), QStringLiteral("t0"))->setValue(kNotes, QStringLiteral("n0"));
    insertDoc(main, QStringLiteral("gone"), QStringLiteral("g0"));
    ASSERT_TRUE(main->save());
    ManagedObject* kept = fetchUid(main, QStringLiteral("kept"));
    ManagedObject* gone = fetchUid(main, QStringLiteral("gone"));
    ASSERT_TRUE(kept && gone);
    kept->setValue(kNotes, QStringLiteral("edited in main")); // unsaved: must survive the merge
    // Flushes the edit above before the recorder is attached, so that mainChanged holds only what
    // the child's save causes; the test later demands exactly one event.
    main->processPendingChanges();
    // Taken after both fetches, so it contains kept and gone; the check after the save takes gone
    // out and expects the rest unchanged.
    const QSet<ManagedObject*> mainBefore = registered(main);
    ChangeRecorder mainChanged, childSaved;
    mainChanged.attach(*main, ContextEvent::ObjectsDidChange);

    // A sibling holding the record hears of the save as after any save.
    auto sibling = main->zqPrivateMOC();
    ManagedObject* inSibling = nullptr;
    sibling->performAndWait([&] { inSibling = fetchUid(sibling, QStringLiteral("kept")); });
    ASSERT_TRUE(inSibling);

    auto child = main->zqPrivateMOC();
    childSaved.attach(*child, ContextEvent::DidSave);
    bool ok = false;
    StoreError error;
    QList<ManagedObject*> inserted;
    // Covers insertion, update and deletion in one save. The new notes clash with main's unsaved
    // edit while the new title does not, which lets the merge be checked key by key.
    child->performAndWait([&] {
        for (int i = 0; i < 3; ++i)
            inserted.append(insertDoc(child, QStringLiteral("new%1").arg(i), QStringLiteral("bulk")));
        ManagedObject* k = fetchUid(child, QStringLiteral("kept"));
        k->setValue(kTitle, QStringLiteral("t1"));
        k->setValue(kNotes, QStringLiteral("n1"));
        child->deleteObject(fetchUid(child, QStringLiteral("gone")));
        const auto saved = child->saveDirectlyToStore();
        // The result is copied out and asserted after the block, because an ASSERT inside the
        // lambda would leave only the lambda and the test would go on.
        ok = saved.ok();
        if (!saved)
            error = saved.error();
    });
    ASSERT_TRUE(ok) << error.description.toStdString();

    EXPECT_EQ(countOnDisk(QStringLiteral("title == 'bulk'")), 3);
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == 'kept' AND title == 't1' AND notes == 'n1'")), 1);
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == 'gone'")), 0);

    // The child's records are saved: committed, with permanent ids, reported so.
    child->performAndWait([&] {
        EXPECT_FALSE(child->hasChanges());
        for (ManagedObject* o : inserted) {
            EXPECT_FALSE(o->hasChanges());
            EXPECT_TRUE(o->zqObjectID().has_value());
        }
    });
    // Asserted rather than expected, since the lines below index sets[0].
    ASSERT_EQ(childSaved.sets.size(), 1);
    EXPECT_EQ(childSaved.sets[0].inserted.size(), 3);
    EXPECT_EQ(childSaved.sets[0].updated.size(), 1);
    EXPECT_EQ(childSaved.sets[0].deleted.size(), 1);
    for (const ObjectChange& c : childSaved.sets[0].inserted)
        EXPECT_FALSE(c.objectID.isTemporary());

    // The parent took nothing new in; its own edit stays pending, the rest is the store's state.
    QSet<ManagedObject*> expected = mainBefore;
    // The deleted record leaves main's registered objects, yet its pointer is still read below to
    // see that it reports itself deleted.
    expected.remove(gone);
    EXPECT_EQ(registered(main), expected);
    EXPECT_TRUE(gone->isDeleted());
    EXPECT_TRUE(main->insertedObjects().isEmpty());
    EXPECT_TRUE(main->deletedObjects().isEmpty());
    EXPECT_EQ(main->updatedObjects(), QList<ManagedObject*>{kept});
    // The merge works per key. Title had no local edit, so t0 becomes t1; notes had one, so its
    // current value stays while its committed value moves from n0 to n1. Notes therefore remains
    // the one changed key.
    EXPECT_EQ(kept->value(kTitle), QStringLiteral("t1"));
    EXPECT_EQ(kept->value(kNotes), QStringLiteral("edited in main"));
    EXPECT_EQ(kept->committedValues({kTitle, kNotes}),
              (QVariantMap{{kTitle, QStringLiteral("t1")}, {kNotes, QStringLiteral("n1")}}));
    EXPECT_EQ(kept->changedKeys(), QStringList{kNotes});
    // One event: the refreshed title and the removed record; no entry for the unloaded inserts.
    ASSERT_EQ(mainChanged.sets.size(), 1);
    EXPECT_TRUE(mainChanged.sets[0].inserted.isEmpty());
    ASSERT_EQ(mainChanged.sets[0].refreshed.size(), 1);
    // Title alone is listed: notes got a new committed value, but the value main shows for it
    // stayed the same.
    EXPECT_EQ(mainChanged.sets[0].refreshed[0].changedKeys, QStringList{kTitle});
    ASSERT_EQ(mainChanged.sets[0].deleted.size(), 1);
    EXPECT_EQ(mainChanged.sets[0].deleted[0].uid, QStringLiteral("gone"));

    // Reads the sibling's record inside its own context. The sibling need not be up to date when
    // the save returns, so this is polled through pumpUntil().
    auto siblingTitle = [&] {
        QVariant t;
        sibling->performAndWait([&] { t = inSibling->value(kTitle); });
        return t;
    };
    EXPECT_TRUE(testsupport::pumpUntil([&] { return siblingTitle() == QStringLiteral("t1"); }));

    // The parent's own later save writes its edit over the child's.
    ASSERT_TRUE(main->save());
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == 'kept' AND title == 't1' AND notes == 'edited in main'")), 1);
}

// Three levels: leaf saves past middle and main to the store. Both must show the new title at
// once, so nothing is pumped before the checks.
TEST_F(DirectSave, GrandchildRefreshesEveryAncestor)
{
    insertDoc(main, QStringLiteral("r"), QStringLiteral("before"));
    ASSERT_TRUE(main->save());
    ManagedObject* inMain = fetchUid(main, QStringLiteral("r"));
    auto middle = main->zqPrivateMOC();
    ManagedObject* inMiddle = nullptr;
    middle->performAndWait([&] { inMiddle = fetchUid(middle, QStringLiteral("r")); });
    ASSERT_TRUE(inMain && inMiddle);
    const auto middleBefore = registered(middle);
    auto leaf = middle->zqPrivateMOC();

    bool ok = false;
    leaf->performAndWait([&] {
        fetchUid(leaf, QStringLiteral("r"))->setValue(kTitle, QStringLiteral("after"));
        insertDoc(leaf, QStringLiteral("unseen"));
        ok = leaf->saveDirectlyToStore().ok();
    });
    ASSERT_TRUE(ok);
    // The two alternatives match different rows, the new 'unseen' and the updated 'r', so a count
    // of 2 shows that both were written.
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == 'unseen' OR title == 'after'")), 2);
    // Both ancestors are up to date when the call returns, without new records or changes.
    EXPECT_EQ(inMain->value(kTitle), QStringLiteral("after"));
    EXPECT_FALSE(main->hasChanges());
    middle->performAndWait([&] {
        EXPECT_EQ(inMiddle->value(kTitle), QStringLiteral("after"));
        EXPECT_FALSE(inMiddle->hasChanges());
        EXPECT_FALSE(middle->hasChanges());
    });
    EXPECT_EQ(registered(middle), middleBefore);
    // Only 'r' is held: the record inserted in leaf was not registered here, though the count
    // below finds it.
    EXPECT_EQ(registered(main).size(), 1);
    // Fetches above see the new record from the store.
    EXPECT_EQ(main->zqCount(kDoc), 2);
}

// A direct save needs a row in the store to update or delete. A record that is still a pending
// insertion in main or middle has none, so the save is refused with InvalidRequest and leaf keeps
// its changes.
TEST_F(DirectSave, RefusedWhileARecordToChangeIsOnlyAnAncestorsInsertion)
{
    insertDoc(main, QStringLiteral("unsaved"), QStringLiteral("x"));
    auto middle = main->zqPrivateMOC();
    middle->performAndWait([&] { insertDoc(middle, QStringLiteral("middle")); });

    struct Case
    {
        const char* name;
        QString uid;
        bool remove;
    };
    const Case cases[] = {
        {"update of the main context's insertion", QStringLiteral("unsaved"), false},
        {"deletion of the main context's insertion", QStringLiteral("unsaved"), true},
        {"update of the middle context's insertion", QStringLiteral("middle"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto leaf = middle->zqPrivateMOC();
        // Starts as true so that an ASSERT leaving the lambda early cannot pass for the refusal
        // checked below.
        bool ok = true;
        StoreError error;
        leaf->performAndWait([&] {
            // This insertion depends on no ancestor. That the disk stays empty shows the refusal
            // covers the whole save and not just the record concerned.
            insertDoc(leaf, QStringLiteral("fresh"));
            ManagedObject* o = fetchUid(leaf, c.uid);
            ASSERT_TRUE(o);
            if (c.remove)
                leaf->deleteObject(o);
            else
                o->setValue(kTitle, QStringLiteral("y"));
            const auto saved = leaf->saveDirectlyToStore();
            ok = saved.ok();
            if (!saved)
                error = saved.error();
            // Nothing changed: still pending, ids still temporary.
            EXPECT_TRUE(leaf->hasChanges());
            EXPECT_EQ(leaf->insertedObjects().size(), 1);
            EXPECT_FALSE(leaf->insertedObjects().value(0)->zqObjectID().has_value());
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.code, StoreError::Code::InvalidRequest);
        EXPECT_EQ(countOnDisk(QStringLiteral("TRUEPREDICATE")), 0);
    }

    // Once the insertions reached the store the same save goes through.
    middle->performAndWait([&] { ASSERT_TRUE(middle->save()); });
    // The order matters: middle's save hands its insertion to main, and only main's save then puts
    // both records in the store.
    ASSERT_TRUE(main->save());
    auto leaf = middle->zqPrivateMOC();
    bool ok = false;
    leaf->performAndWait([&] {
        fetchUid(leaf, QStringLiteral("middle"))->setValue(kTitle, QStringLiteral("y"));
        ok = leaf->saveDirectlyToStore().ok();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == 'middle' AND title == 'y'")), 1);
}

TEST_F(DirectSave, WhatWillSaveObserversAddIsWrittenToo)
{
    auto child = main->zqPrivateMOC();
    // Lets the observer insert once: std::exchange returns the old value and sets true, so a
    // further WillSave adds nothing.
    bool added = false;
    child->addObserver(ContextEvent::WillSave, [&](ManagedObjectContext& c, const ChangeSet&) {
        if (!std::exchange(added, true))
            c.insertNewObject(kDoc)->setValue(kUid, QStringLiteral("added"));
    });
    bool ok = false;
    child->performAndWait([&] {
        insertDoc(child, QStringLiteral("first"));
        // The observer inserts after the save has begun, so the save has to take in changes made
        // during WillSave. Otherwise hasChanges() would stay true and the disk would hold 1 row
        // instead of 2.
        ok = child->saveDirectlyToStore().ok();
        EXPECT_FALSE(child->hasChanges());
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(countOnDisk(QStringLiteral("uid IN %@"), {QStringList{QStringLiteral("first"), QStringLiteral("added")}}),
              2);
}

// With no parent to bypass, the direct save has to act as an ordinary one: a permanent id, one
// DidSave and the row on disk.
TEST_F(DirectSave, OnTheRootItIsASave)
{
    ChangeRecorder saved;
    saved.attach(*main, ContextEvent::DidSave);
    ManagedObject* o = insertDoc(main, QStringLiteral("root"));
    ASSERT_TRUE(main->saveDirectlyToStore());
    EXPECT_TRUE(o->zqObjectID().has_value());
    EXPECT_EQ(saved.sets.size(), 1);
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == 'root'")), 1);
}
