#include "StoreFixture.h"

#include "store/ChangeSet.h"
#include "store/Predicate.h"

#include "foundation/Decimal.h"
#include "foundation/UndoManager.h"

#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QDateTime>
#include <QTimeZone>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString kDoc = QStringLiteral("DocumentSchema");
const QString kContact = QStringLiteral("ContactSchema");

PredicatePtr byUid(const QString& uid)
{
    return Predicate::parse(QStringLiteral("uid = %@"), {uid});
}

using Recorder = ChangeRecorder;

class Context : public StoreFixture
{
};

} // namespace

TEST_F(Context, PrivateChildSaveReachesTheMainContextAndTheFile)
{
    Recorder changed, saved;
    changed.attach(*main, ContextEvent::ObjectsDidChange);
    saved.attach(*main, ContextEvent::DidSave);

    auto child = main->zqPrivateMOC();
    EXPECT_EQ(child->parent(), main);
    EXPECT_EQ(child->undoManager(), nullptr);
    child->setChangeOrigin(ChangeOrigin::Import);
    bool ok = false;
    child->performAndWait([&] {
        EXPECT_TRUE(child->isOnQueue());
        insertDoc(child, QStringLiteral("d1"), QStringLiteral("Invoice"));
        ok = child->zqSaveToParent();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == 'd1' AND title == 'Invoice'")), 1);

    // The main context heard one event for the merged insert and one did-save, both with the origin.
    ASSERT_EQ(changed.sets.size(), 1);
    ASSERT_EQ(changed.sets[0].inserted.size(), 1);
    EXPECT_EQ(changed.sets[0].origin, ChangeOrigin::Import);
    EXPECT_EQ(changed.sets[0].inserted[0].uid, QStringLiteral("d1"));
    EXPECT_EQ(changed.sets[0].inserted[0].changedKeys, (QStringList{QStringLiteral("title"), QStringLiteral("uid")}));
    ASSERT_EQ(saved.sets.size(), 1);
    ASSERT_EQ(saved.sets[0].inserted.size(), 1);
    EXPECT_EQ(saved.sets[0].origin, ChangeOrigin::Import);
    EXPECT_FALSE(saved.sets[0].inserted[0].objectID.isTemporary());

    // The main context's object is the one fetches return, now with a permanent id.
    auto found = main->zqFetch(kDoc, byUid(QStringLiteral("d1")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], saved.sets[0].inserted[0].object);
    EXPECT_TRUE(found[0]->zqObjectID().has_value());
    EXPECT_FALSE(main->hasChanges());
}

TEST_F(Context, IdentityMapGivesOneObjectPerRecord)
{
    insertDoc(main, QStringLiteral("a"));
    ASSERT_TRUE(main->save());
    reopen();
    auto first = main->zqFetch(kDoc);
    auto second = main->zqFetch(kDoc, byUid(QStringLiteral("a")));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(main->existingObjectWithID(first[0]->objectID()), first[0]);
    EXPECT_EQ(main->registeredObjects().size(), 1);

    // Another context has its own object for the same record.
    auto child = main->zqPrivateMOC();
    ManagedObject* inChild = nullptr;
    child->performAndWait([&] { inChild = child->existingObjectWithID(first[0]->objectID()).value_or(nullptr); });
    ASSERT_TRUE(inChild);
    EXPECT_NE(inChild, first[0]);
    EXPECT_EQ(inChild->objectID(), first[0]->objectID());
}

TEST_F(Context, ObjectIdIsTemporaryUntilTheRecordReachesTheStore)
{
    ManagedObject* o = insertDoc(main, QStringLiteral("t"));
    EXPECT_FALSE(o->zqObjectID().has_value());
    EXPECT_TRUE(o->objectID().isTemporary());
    ASSERT_TRUE(main->save());
    ASSERT_TRUE(o->zqObjectID().has_value());
    EXPECT_EQ(*o->zqObjectID(), o->objectID());
}

TEST_F(Context, ChangeSetsCarryChangedKeysOldValuesAndOrigin)
{
    ManagedObject* o = insertDoc(main, QStringLiteral("u1"), QStringLiteral("Old"));
    o->setValue(QStringLiteral("gross"), QVariant::fromValue(Decimal::fromString(u"1.10")));
    ASSERT_TRUE(main->save());

    Recorder will, did, changed;
    will.attach(*main, ContextEvent::WillSave);
    did.attach(*main, ContextEvent::DidSave);
    changed.attach(*main, ContextEvent::ObjectsDidChange);

    main->setChangeOrigin(ChangeOrigin::Merge);
    o->setValue(QStringLiteral("title"), QStringLiteral("New"));
    o->setValue(QStringLiteral("title"), QStringLiteral("Newer"));
    o->setValue(QStringLiteral("gross"), QVariant::fromValue(Decimal::fromString(u"1.1"))); // equal: no change
    o->setPrimitiveValue(QStringLiteral("syncTime_"), 7);                                   // silent
    EXPECT_EQ(o->changedValuesForCurrentEvent(), (QVariantMap{{QStringLiteral("title"), QStringLiteral("Old")}}));
    main->processPendingChanges();
    ASSERT_EQ(changed.sets.size(), 1);
    ASSERT_EQ(changed.sets[0].updated.size(), 1);
    const ObjectChange& event = changed.sets[0].updated[0];
    EXPECT_EQ(event.changedKeys, QStringList{QStringLiteral("title")});
    EXPECT_EQ(event.oldValues.value(QStringLiteral("title")), QStringLiteral("Old"));
    EXPECT_EQ(event.newValues.value(QStringLiteral("title")), QStringLiteral("Newer"));
    EXPECT_EQ(changed.sets[0].origin, ChangeOrigin::Merge);

    ASSERT_TRUE(main->save());
    ASSERT_EQ(did.sets.size(), 1);
    ASSERT_EQ(did.sets[0].updated.size(), 1);
    const ObjectChange& c = did.sets[0].updated[0];
    // The silent set is saved and listed, but made no event.
    EXPECT_EQ(c.changedKeys, (QStringList{QStringLiteral("syncTime_"), QStringLiteral("title")}));
    EXPECT_EQ(c.oldValues.value(QStringLiteral("title")), QStringLiteral("Old"));
    EXPECT_EQ(c.keyOrigins.value(QStringLiteral("title")), ChangeOrigin::Merge);
    EXPECT_EQ(did.sets[0].origin, ChangeOrigin::Merge);
    EXPECT_FALSE(did.sets[0].mixedOrigins);
    EXPECT_EQ(will.sets.size(), 1);
    EXPECT_EQ(countOnDisk(QStringLiteral("title == 'Newer' AND syncTime_ == 7")), 1);

    // Mixed origins are told apart key by key.
    main->setChangeOrigin(ChangeOrigin::LocalEdit);
    o->setValue(QStringLiteral("notes"), QStringLiteral("by hand"));
    main->setChangeOrigin(ChangeOrigin::Merge);
    o->setValue(QStringLiteral("contact"), QStringLiteral("c9"));
    ASSERT_TRUE(main->save());
    ASSERT_EQ(did.sets.size(), 2);
    EXPECT_TRUE(did.sets[1].mixedOrigins);
    EXPECT_EQ(did.sets[1].updated[0].keyOrigins.value(QStringLiteral("notes")), ChangeOrigin::LocalEdit);
    EXPECT_EQ(did.sets[1].updated[0].keyOrigins.value(QStringLiteral("contact")), ChangeOrigin::Merge);
}

TEST_F(Context, WillSaveObserversMayStillChangeRecords)
{
    main->addObserver(ContextEvent::WillSave, [](ManagedObjectContext&, const ChangeSet& set) {
        for (const ObjectChange& c : set.inserted)
            c.object->setValue(QStringLiteral("notes"), QStringLiteral("stamped"));
    });
    Recorder did;
    did.attach(*main, ContextEvent::DidSave);
    insertDoc(main, QStringLiteral("w"));
    ASSERT_TRUE(main->save());
    EXPECT_EQ(countOnDisk(QStringLiteral("notes == 'stamped'")), 1);
    ASSERT_EQ(did.sets.size(), 1);
    EXPECT_TRUE(did.sets[0].inserted[0].changedKeys.contains(QStringLiteral("notes")));
}

TEST_F(Context, InsertedRecordsKeepTheirOwnKeysAndOriginsInOneChangeSet)
{
    Recorder will, changed;
    will.attach(*main, ContextEvent::WillSave);
    changed.attach(*main, ContextEvent::ObjectsDidChange);
    insertDoc(main, QStringLiteral("a"), QStringLiteral("A"));
    insertDoc(main, QStringLiteral("b"), QStringLiteral("B"));
    ManagedObject* extra = insertDoc(main, QStringLiteral("c"), QStringLiteral("C"));
    extra->setValue(QStringLiteral("notes"), QStringLiteral("more"));
    insertDoc(main, QStringLiteral("d"), QStringLiteral("D"));
    main->insertNewObject(kDoc)->setValue(QStringLiteral("title"), QStringLiteral("NO UID")); // one key less
    main->setChangeOrigin(ChangeOrigin::Merge);
    insertDoc(main, QStringLiteral("e"), QStringLiteral("E"));
    main->processPendingChanges();
    ASSERT_TRUE(main->save());
    ASSERT_EQ(will.sets.size(), 1);
    ASSERT_EQ(changed.sets.size(), 2); // one event per origin
    QList<ObjectChange> inserted = will.sets[0].inserted;
    ASSERT_EQ(inserted.size(), 6);
    for (const ChangeSet& set : changed.sets)
        for (const ObjectChange& c : set.inserted)
            inserted.append(c);
    ASSERT_EQ(inserted.size(), 12);
    for (const ObjectChange& c : std::as_const(inserted)) {
        SCOPED_TRACE(c.uid.toStdString());
        const bool withNotes = c.uid == u"c";
        const ChangeOrigin origin = c.uid == u"e" ? ChangeOrigin::Merge : ChangeOrigin::LocalEdit;
        EXPECT_EQ(c.changedKeys.contains(QStringLiteral("notes")), withNotes);
        EXPECT_EQ(c.changedKeys.size(), c.newValues.size());
        EXPECT_EQ(c.oldValues.keys(), c.changedKeys);
        EXPECT_EQ(c.newValues.keys(), c.changedKeys);
        EXPECT_FALSE(c.oldValues.value(QStringLiteral("title")).isValid());
        EXPECT_EQ(c.newValues.value(QStringLiteral("title")).toString(),
                  c.uid.isEmpty() ? QStringLiteral("NO UID") : c.uid.toUpper());
        EXPECT_EQ(c.changedKeys.contains(QStringLiteral("uid")), !c.uid.isEmpty());
        EXPECT_EQ(c.newValues.value(QStringLiteral("uid")).toString(), c.uid);
        EXPECT_EQ(c.keyOrigins.value(QStringLiteral("title")), origin);
        EXPECT_EQ(c.origin, origin);
    }
}

TEST_F(Context, DidSaveShowsWhatWillSaveObserversChangedSilently)
{
    ManagedObject* o = insertDoc(main, QStringLiteral("s"), QStringLiteral("Old"));
    ASSERT_TRUE(main->save());
    main->addObserver(ContextEvent::WillSave, [](ManagedObjectContext&, const ChangeSet& set) {
        for (const ObjectChange& c : set.updated)
            c.object->setPrimitiveValue(QStringLiteral("syncTime_"), 42); // no change event
    });
    Recorder will, did;
    will.attach(*main, ContextEvent::WillSave);
    did.attach(*main, ContextEvent::DidSave);
    o->setValue(QStringLiteral("title"), QStringLiteral("New"));
    ASSERT_TRUE(main->save());
    ASSERT_EQ(will.sets.size(), 1);
    EXPECT_EQ(will.sets[0].updated[0].changedKeys, QStringList{QStringLiteral("title")});
    ASSERT_EQ(did.sets.size(), 1);
    ASSERT_EQ(did.sets[0].updated.size(), 1);
    const ObjectChange& c = did.sets[0].updated[0];
    EXPECT_EQ(c.changedKeys, (QStringList{QStringLiteral("syncTime_"), QStringLiteral("title")}));
    EXPECT_EQ(c.newValues.value(QStringLiteral("syncTime_")).toLongLong(), 42);
    EXPECT_FALSE(c.objectID.isTemporary());
    EXPECT_EQ(countOnDisk(QStringLiteral("title == 'New' AND syncTime_ == 42")), 1);
}

TEST_F(Context, MainContextEndsItsChangeEventInTheEventLoop)
{
    Recorder changed;
    changed.attach(*main, ContextEvent::ObjectsDidChange);
    insertDoc(main, QStringLiteral("e"));
    EXPECT_TRUE(changed.sets.isEmpty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !changed.sets.isEmpty(); }));
    EXPECT_EQ(changed.sets[0].inserted.size(), 1);
}

TEST_F(Context, ChildFetchSeesTheParentsUnsavedChanges)
{
    ManagedObject* kept = insertDoc(main, QStringLiteral("kept"), QStringLiteral("b"));
    ManagedObject* gone = insertDoc(main, QStringLiteral("gone"), QStringLiteral("c"));
    ASSERT_TRUE(main->save());
    insertDoc(main, QStringLiteral("new"), QStringLiteral("a"));  // inserted, not saved
    kept->setValue(QStringLiteral("title"), QStringLiteral("d")); // changed, not saved
    main->deleteObject(gone);                                     // deleted, not saved

    auto child = main->zqPrivateMOC();
    QStringList titles;
    qint64 count = -1;
    child->performAndWait([&] {
        FetchRequest r(kDoc);
        r.sortDescriptors = {SortDescriptor(QStringLiteral("title"), false)};
        const auto fetched = child->executeFetchRequest(r);
        ASSERT_TRUE(fetched);
        for (ManagedObject* o : *fetched)
            titles.append(o->value(QStringLiteral("title")).toString());
        count = *child->countForFetchRequest(FetchRequest(kDoc, Predicate::parse(QStringLiteral("title < 'c'"))));
    });
    EXPECT_EQ(titles, (QStringList{QStringLiteral("d"), QStringLiteral("a")}));
    EXPECT_EQ(count, 1);

    // Limit and offset apply after the unsaved records are laid over the stored ones.
    FetchRequest page(kDoc);
    page.sortDescriptors = {SortDescriptor(QStringLiteral("title"))};
    page.fetchOffset = 1;
    page.fetchLimit = 1;
    auto one = main->zqFetchRequest(page);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], kept);
    EXPECT_EQ(main->zqCount(kDoc), 2);
}

TEST_F(Context, SiblingObjectsAreRefreshedAfterASave)
{
    insertDoc(main, QStringLiteral("s"), QStringLiteral("first"));
    ASSERT_TRUE(main->save());
    auto reader = main->zqPrivateMOC();
    auto writer = main->zqPrivateMOC();
    ManagedObject* seen = nullptr;
    reader->performAndWait([&] { seen = reader->zqFetch(kDoc).value(0); });
    ASSERT_TRUE(seen);
    Recorder refreshed;
    refreshed.attach(*reader, ContextEvent::ObjectsDidChange);
    QList<QString> observed;
    reader->performAndWait([&] {
        seen->addObserver(QStringLiteral("title"), [&](ManagedObject& o, const QString&) {
            observed.append(o.value(QStringLiteral("title")).toString());
        });
    });

    writer->performAndWait([&] {
        writer->zqFetch(kDoc).value(0)->setValue(QStringLiteral("title"), QStringLiteral("second"));
        EXPECT_TRUE(writer->zqSaveAndHandleError());
    });
    auto title = [&] {
        QString t;
        reader->performAndWait([&] { t = seen->value(QStringLiteral("title")).toString(); });
        return t;
    };
    ASSERT_TRUE(testsupport::pumpUntil([&] { return title() == QStringLiteral("second"); }));
    reader->performAndWait([&] {
        EXPECT_FALSE(seen->hasChanges());
        ASSERT_FALSE(refreshed.sets.isEmpty());
        EXPECT_EQ(refreshed.sets[0].refreshed.size(), 1);
        EXPECT_EQ(observed, QList<QString>{QStringLiteral("second")});
    });
}

// Saves that reach a sibling while its queue is busy are all taken in once it is free, in the
// order they were made.
TEST_F(Context, SavesQueuedForABusySiblingAreTakenInInTheirOrder)
{
    insertDoc(main, QStringLiteral("s"), QStringLiteral("first"));
    ASSERT_TRUE(main->save());
    auto reader = main->zqPrivateMOC();
    auto writer = main->zqPrivateMOC();
    ManagedObject* seen = nullptr;
    QList<QString> observed;
    reader->performAndWait([&] {
        seen = reader->zqFetch(kDoc).value(0);
        ASSERT_TRUE(seen);
        seen->addObserver(QStringLiteral("title"), [&](ManagedObject& o, const QString&) {
            observed.append(o.value(QStringLiteral("title")).toString());
        });
    });
    ASSERT_TRUE(seen);

    std::atomic<bool> busy = true;
    reader->perform([&] {
        while (busy)
            std::this_thread::yield();
    });
    const QList<QString> titles{QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("fourth")};
    for (const QString& title : titles)
        writer->performAndWait([&] {
            writer->zqFetch(kDoc).value(0)->setValue(QStringLiteral("title"), title);
            EXPECT_TRUE(writer->zqSaveAndHandleError());
        });
    busy = false;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        bool done = false;
        reader->performAndWait([&] { done = observed.size() >= titles.size(); });
        return done;
    }));
    reader->performAndWait([&] {
        EXPECT_EQ(observed, titles);
        EXPECT_EQ(seen->value(QStringLiteral("title")).toString(), QStringLiteral("fourth"));
        EXPECT_FALSE(seen->hasChanges());
    });
}

TEST_F(Context, TwoChildrenSavingIntoOneParent)
{
    auto a = main->zqPrivateMOC();
    auto b = main->zqPrivateMOC();
    bool okA = false, okB = false;
    a->perform([&] {
        for (int i = 0; i < 50; ++i)
            insertDoc(a, QStringLiteral("a%1").arg(i));
        okA = a->zqSaveToParent();
    });
    b->perform([&] {
        for (int i = 0; i < 50; ++i)
            insertDoc(b, QStringLiteral("b%1").arg(i));
        okB = b->zqSaveToParent();
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return okA && okB; }));
    EXPECT_EQ(countOnDisk(QStringLiteral("TRUEPREDICATE")), 100);
    EXPECT_EQ(main->zqCount(kDoc), 100);
}

// Children on threads of their own save into the main context at the same moment, as the
// import's workers do: a child may join a parent save another child asked for, so every child
// must still hear of its own success only once its records are in the store.
TEST_F(Context, ManyChildrenSavingAtOnceFromTheirThreads)
{
    Recorder saved;
    saved.attach(*main, ContextEvent::DidSave);
    constexpr int kChildren = 8;
    constexpr int kRounds = 5;
    std::atomic<int> succeeded{0};
    std::atomic<int> storedWhenTold{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kChildren; ++c) {
        threads.emplace_back([&, c] {
            auto child = main->zqPrivateMOC();
            for (int round = 0; round < kRounds; ++round) {
                const QString uid = QStringLiteral("c%1r%2").arg(c).arg(round);
                child->performAndWait([&] { insertDoc(child, uid); });
                if (child->zqSaveToParent()) {
                    ++succeeded;
                    // Told only after the store holds the record.
                    if (countOnDisk(QStringLiteral("uid == %@"), {uid}) == 1)
                        ++storedWhenTold;
                }
            }
            ++finished;
        });
    }
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finished == kChildren; }));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded, kChildren * kRounds);
    EXPECT_EQ(storedWhenTold, kChildren * kRounds);
    EXPECT_EQ(countOnDisk(QStringLiteral("TRUEPREDICATE")), kChildren * kRounds);
    EXPECT_EQ(main->zqCount(kDoc), kChildren * kRounds);
    EXPECT_FALSE(main->hasChanges());
    // Each record was saved by exactly one of the main context's saves.
    QSet<QString> uids;
    int inserted = 0;
    for (const ChangeSet& set : saved.sets)
        for (const ObjectChange& change : set.inserted) {
            uids.insert(change.uid);
            ++inserted;
        }
    EXPECT_EQ(inserted, kChildren * kRounds);
    EXPECT_EQ(uids.size(), kChildren * kRounds);
    EXPECT_LE(saved.sets.size(), kChildren * kRounds);
}

// A count with unsaved changes gives what the same count gives once they are saved, for changes
// that move records into and out of the predicate, and deletions of matching and other records.
TEST_F(Context, CountWithUnsavedChangesIsTheCountAfterTheSave)
{
    const char* predicates[] = {"title < 'm'", "title BEGINSWITH 'x'", "TRUEPREDICATE", "title == nil"};
    for (int i = 0; i < 12; ++i)
        insertDoc(main, QStringLiteral("s%1").arg(i),
                  i % 3 == 0 ? QString() : QStringLiteral("%1").arg(QChar(u'a' + i * 2)));
    ASSERT_TRUE(main->save());
    const QList<ManagedObject*> stored = main->zqFetch(kDoc);
    ASSERT_EQ(stored.size(), 12);
    for (int i = 0; i < stored.size(); ++i) {
        ManagedObject* o = stored[i];
        switch (i % 4) {
        case 0: o->setValue(QStringLiteral("title"), QStringLiteral("xa")); break; // into or out of a predicate
        case 1: o->setValue(QStringLiteral("title"), QStringLiteral("b")); break;
        case 2: main->deleteObject(o); break;
        default: break; // unchanged
        }
    }
    insertDoc(main, QStringLiteral("n1"), QStringLiteral("c"));
    insertDoc(main, QStringLiteral("n2"), QStringLiteral("xz"));
    insertDoc(main, QStringLiteral("n3"));
    QList<qint64> unsaved;
    for (const char* format : predicates)
        unsaved.append(*main->countForFetchRequest(FetchRequest(kDoc, Predicate::parse(QString::fromLatin1(format)))));
    ASSERT_TRUE(main->save());
    for (int i = 0; i < int(std::size(predicates)); ++i) {
        SCOPED_TRACE(predicates[i]);
        const FetchRequest request(kDoc, Predicate::parse(QString::fromLatin1(predicates[i])));
        EXPECT_EQ(unsaved[i], *main->countForFetchRequest(request));
        EXPECT_EQ(unsaved[i], countOnDisk(QString::fromLatin1(predicates[i])));
    }
}

TEST_F(Context, UndoTakesBackEditsInTheMainContext)
{
    UndoManager undo;
    main->setUndoManager(&undo);
    ManagedObject* o = insertDoc(main, QStringLiteral("u"), QStringLiteral("before"));
    ASSERT_TRUE(main->save());
    undo.removeAllActions();
    o->setValue(QStringLiteral("title"), QStringLiteral("after"));
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(o->value(QStringLiteral("title")), QStringLiteral("before"));
    EXPECT_FALSE(o->hasChanges());
    undo.redo();
    EXPECT_EQ(o->value(QStringLiteral("title")), QStringLiteral("after"));
    main->setUndoManager(nullptr);
}

TEST_F(Context, UserInfoAndHelpersWithoutChanges)
{
    main->setUserInfoValue(QStringLiteral("workspace"), QStringLiteral("ws"));
    auto child = main->zqPrivateMOC();
    EXPECT_EQ(child->parent()->userInfoValue(QStringLiteral("workspace")), QStringLiteral("ws"));

    testsupport::LogCapture log;
    Recorder did;
    did.attach(*main, ContextEvent::DidSave);
    EXPECT_TRUE(main->zqSaveAndHandleError());
    EXPECT_TRUE(child->zqSaveToParent());
    EXPECT_TRUE(did.sets.isEmpty());
    EXPECT_TRUE(main->zqFetch(kDoc).isEmpty());
    EXPECT_EQ(main->zqCount(kDoc), 0);
    EXPECT_TRUE(main->zqPerformAndSave([] {}));
    EXPECT_EQ(log.entries().size(), 0);
}

TEST_F(Context, AbstractEntityFetchFindsEveryKind)
{
    insertDoc(main, QStringLiteral("d"), QStringLiteral("b"));
    ManagedObject* c = main->insertNewObject(kContact);
    c->setValue(QStringLiteral("title"), QStringLiteral("a"));
    ASSERT_TRUE(main->save());
    insertDoc(main, QStringLiteral("d2"), QStringLiteral("c"));
    FetchRequest r(QStringLiteral("BaseSchema"));
    r.sortDescriptors = {SortDescriptor(QStringLiteral("title"))};
    auto all = main->zqFetchRequest(r);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0]->entityName(), kContact);
    EXPECT_EQ(all[1]->entityName(), kDoc);
    // Counting leaves sub-entities out, so the abstract base counts none.
    EXPECT_EQ(main->zqCount(QStringLiteral("BaseSchema")), 0);
    EXPECT_EQ(main->zqCount(kDoc), 2);
}

TEST_F(Context, RecordClassesComeFromTheRegistry)
{
    struct Contact : ManagedObject
    {
        using ManagedObject::ManagedObject;
        void awakeFromInsert() override { setValue(QStringLiteral("iban"), QStringLiteral("DE00")); }
    };
    ManagedObject::registerClass<Contact>(kContact);
    auto* inserted = main->insertNewObject<Contact>(kContact);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->value(QStringLiteral("iban")), QStringLiteral("DE00"));
    ASSERT_TRUE(main->save());
    reopen();
    auto fetched = main->zqFetch(kContact);
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_TRUE(dynamic_cast<Contact*>(fetched[0]));
    ManagedObject::registerClass(kContact, nullptr);
}

// Insert defaults set in one call fill only the keys without a value; a refused one leaves the
// others set, and they are saved like values set one by one.
TEST_F(Context, InsertDefaultsFillOnlyTheKeysWithoutAValue)
{
    struct Contact : ManagedObject
    {
        using ManagedObject::ManagedObject;
        bool allSet = false;
        void awakeFromInsert() override
        {
            allSet = setPrimitiveValuesIfAbsent({{QStringLiteral("title"), QStringLiteral("default")},
                                                 {QStringLiteral("iban"), QStringLiteral("DE00")},
                                                 {QStringLiteral("iban"), QStringLiteral("second")},
                                                 {QStringLiteral("nosuchkey"), 1},
                                                 {QStringLiteral("dateCreated"), QStringLiteral("not a date")},
                                                 {QStringLiteral("archived"), false}});
        }
    };
    ManagedObject::registerClass<Contact>(kContact);
    auto* inserted = dynamic_cast<Contact*>(main->insertNewObject(
        kContact, {{QStringLiteral("uid"), QStringLiteral("c")}, {QStringLiteral("title"), QStringLiteral("given")}}));
    ManagedObject::registerClass(kContact, nullptr);
    ASSERT_TRUE(inserted);
    EXPECT_FALSE(inserted->allSet);
    EXPECT_EQ(inserted->value(QStringLiteral("title")), QStringLiteral("given"));
    EXPECT_EQ(inserted->value(QStringLiteral("iban")), QStringLiteral("DE00"));
    EXPECT_FALSE(inserted->primitiveValue(QStringLiteral("dateCreated")).isValid());
    EXPECT_EQ(inserted->changedKeys(), QStringList({QStringLiteral("archived"), QStringLiteral("iban"),
                                                    QStringLiteral("title"), QStringLiteral("uid")}));
    ASSERT_TRUE(main->save());
    reopen();
    const auto fetched = main->zqFetch(kContact);
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0]->value(QStringLiteral("iban")), QStringLiteral("DE00"));
    EXPECT_EQ(fetched[0]->value(QStringLiteral("title")), QStringLiteral("given"));
    EXPECT_EQ(fetched[0]->value(QStringLiteral("archived")), false);
}

TEST_F(Context, RollbackAndHardDeletion)
{
    ManagedObject* o = insertDoc(main, QStringLiteral("r"), QStringLiteral("kept"));
    ASSERT_TRUE(main->save());
    o->setValue(QStringLiteral("title"), QStringLiteral("changed"));
    main->rollback();
    EXPECT_EQ(o->value(QStringLiteral("title")), QStringLiteral("kept"));
    EXPECT_FALSE(main->hasChanges());

    Recorder did;
    did.attach(*main, ContextEvent::DidSave);
    main->deleteObject(o);
    EXPECT_TRUE(main->zqFetch(kDoc).isEmpty());
    ASSERT_TRUE(main->save());
    ASSERT_EQ(did.sets.size(), 1);
    ASSERT_EQ(did.sets[0].deleted.size(), 1);
    EXPECT_EQ(did.sets[0].deleted[0].oldValues.value(QStringLiteral("uid")), QStringLiteral("r"));
    EXPECT_EQ(countOnDisk(QStringLiteral("TRUEPREDICATE")), 0);
}

// The sync engine tells merged changes from local ones in the main context's saves, deletions too.
TEST_F(Context, MergedChangesKeepTheirOriginUpToTheRootSave)
{
    insertDoc(main, QStringLiteral("keep"), QStringLiteral("x"));
    insertDoc(main, QStringLiteral("drop"), QStringLiteral("y"));
    ASSERT_TRUE(main->save());
    Recorder will;
    will.attach(*main, ContextEvent::WillSave);

    auto merge = main->zqPrivateMOC();
    merge->setChangeOrigin(ChangeOrigin::Merge);
    merge->performAndWait([&] {
        merge->zqFetch(kDoc, byUid(QStringLiteral("keep")))
            .value(0)
            ->setValue(QStringLiteral("title"), QStringLiteral("remote"));
        merge->deleteObject(merge->zqFetch(kDoc, byUid(QStringLiteral("drop"))).value(0));
        EXPECT_TRUE(merge->zqSaveAndHandleError());
    });
    main->zqFetch(kDoc, byUid(QStringLiteral("keep")))
        .value(0)
        ->setValue(QStringLiteral("notes"), QStringLiteral("local"));
    ASSERT_TRUE(main->save());

    ASSERT_EQ(will.sets.size(), 1);
    const ChangeSet& set = will.sets[0];
    EXPECT_TRUE(set.mixedOrigins);
    ASSERT_EQ(set.deleted.size(), 1);
    EXPECT_EQ(set.deleted[0].origin, ChangeOrigin::Merge);
    EXPECT_EQ(set.deleted[0].uid, QStringLiteral("drop"));
    ASSERT_EQ(set.updated.size(), 1);
    EXPECT_EQ(set.updated[0].keyOrigins.value(QStringLiteral("title")), ChangeOrigin::Merge);
    EXPECT_EQ(set.updated[0].keyOrigins.value(QStringLiteral("notes")), ChangeOrigin::LocalEdit);
}

TEST_F(Context, AContextReleasedInsideItsOwnBlockGoesAway)
{
    std::weak_ptr<ManagedObjectContext> weak;
    bool ran = false;
    {
        auto child = main->zqPrivateMOC();
        weak = child;
        child->perform([&ran, keep = child]() mutable {
            keep.reset();
            ran = true;
        });
    }
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ran && weak.expired(); }));
}

TEST_F(Context, LocalizedSortIsTheSameForStoredAndUnsavedRecords)
{
    const QStringList titles = {QStringLiteral("birne"), QStringLiteral("Äpfel"), QStringLiteral("apfel"),
                                QStringLiteral("Zitrone")};
    for (int i = 0; i < titles.size(); ++i)
        insertDoc(main, QStringLiteral("s%1").arg(i), titles[i]);
    auto sorted = [&] {
        FetchRequest r(kDoc);
        r.sortDescriptors = {
            SortDescriptor(QStringLiteral("title"), true, SortDescriptor::Comparison::LocalizedCaseInsensitive)};
        QStringList out;
        for (ManagedObject* o : main->zqFetchRequest(r))
            out.append(o->value(QStringLiteral("title")).toString());
        return out;
    };
    const QStringList unsaved = sorted();
    ASSERT_TRUE(main->save());
    EXPECT_EQ(sorted(), unsaved);
    EXPECT_EQ(unsaved.indexOf(QStringLiteral("birne")), 2);
    EXPECT_EQ(unsaved.last(), QStringLiteral("Zitrone"));
}
