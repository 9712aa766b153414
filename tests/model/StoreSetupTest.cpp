#include "ModelFixture.h"

#include "foundation/XLogThrowException.h"
#include "model/ContactSchema.h"
#include "model/ModelUtilities.h"
#include "store/StoreSetup.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QFile>

#include <atomic>
#include <thread>

using namespace modeltest;

using StoreSetup = ModelTest;

TEST_F(StoreSetup, WorkspaceIsReachedFromEveryContext)
{
    EXPECT_EQ(workspaceOf(moc.get()), workspace);
    EXPECT_EQ(workspace->defaultCurrency(), u"USD"_qs);
    const ManagedObjectContextPtr child = moc->zqPrivateMOC();
    EXPECT_EQ(child->parent(), moc);
    EXPECT_EQ(child->undoManager(), nullptr);
    EXPECT_EQ(workspaceOf(child.get()), workspace);

    auto other = std::make_shared<AppWorkspace>();
    setWorkspace(child.get(), other);
    EXPECT_EQ(workspaceOf(moc.get()), other) << "a write reaches the root";
}

TEST_F(StoreSetup, MissingWorkspaceIsLoggedAndDocumentsFallBackToUSD)
{
    moc->setUserInfoValue(u"workspace"_qs, QVariant());
    testsupport::LogCapture log;
    EXPECT_EQ(workspaceOf(moc.get()), nullptr);
    EXPECT_TRUE(log.contains(u"Error: Workspace not set in userInfo of NSManagedObjectContext"_qs, MuraLog::Warning));
    DocumentSchema* document = newDocument();
    EXPECT_EQ(document->zqCurrencyCode(), u"USD"_qs);
}

TEST_F(StoreSetup, EmptyFetchAndCountLogNothing)
{
    testsupport::LogCapture log;
    EXPECT_TRUE(moc->zqFetch(u"ContactSchema"_qs, Predicate::parse(u"uid = %@"_qs, {u"none"_qs})).isEmpty());
    EXPECT_EQ(moc->zqCount(u"ContactSchema"_qs), 0);
    EXPECT_TRUE(moc->zqSaveAndHandleError()) << "nothing to save is success";
    EXPECT_EQ(log.count(QString(), MuraLog::Warning), 0);
}

// Background work saves its private context and then the main context; the record reaches the
// main context's objects and the database file, under the import's origin.
TEST_F(StoreSetup, PrivateSaveReachesMainContextAndDatabase)
{
    QStringList mainChangedKeys;
    ChangeOrigin mainOrigin = ChangeOrigin::LocalEdit;
    int mainSaves = 0;
    moc->addObserver(ContextEvent::DidSave, [&](ManagedObjectContext&, const ChangeSet& changes) {
        ++mainSaves;
        mainOrigin = changes.origin;
        for (const ObjectChange& change : changes.inserted)
            if (change.entityName == u"ContactSchema")
                mainChangedKeys = change.changedKeys;
    });

    const ManagedObjectContextPtr child = moc->zqPrivateMOC();
    std::atomic<bool> saved{false};
    QString uid;
    std::thread worker([&] {
        child->performAndWait([&] {
            child->setChangeOrigin(ChangeOrigin::Import);
            ContactSchema* contact = BaseSchema::zqCreateRecord<ContactSchema>(child.get(), {}, u"Acme"_qs);
            contact->setValue(u"iban"_qs, u"DE02120300000000202051"_qs);
            uid = contact->uid();
        });
        saved = child->zqSaveToParent();
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved.load(); }));
    worker.join();

    EXPECT_EQ(mainSaves, 1);
    EXPECT_EQ(mainOrigin, ChangeOrigin::Import);
    for (const char16_t* key : {u"iban", u"title", u"uid", u"dateCreated", u"deleted_"})
        EXPECT_TRUE(mainChangedKeys.contains(QString::fromUtf16(key))) << QString::fromUtf16(key).toStdString();
    ContactSchema* inMain = BaseSchema::zqGetRecord<ContactSchema>(moc.get(), uid);
    ASSERT_TRUE(inMain);
    EXPECT_EQ(inMain->iban(), u"DE02120300000000202051"_qs);
    EXPECT_FALSE(moc->hasChanges());

    // A second store over the same file sees the record.
    library->moc.reset();
    moc.reset();
    const ManagedObjectContextPtr reopened = openStore();
    ContactSchema* stored = BaseSchema::zqGetRecord<ContactSchema>(reopened.get(), uid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), u"Acme"_qs);
}

// An edit of a saved record reports exactly the changed keys, with their old values.
TEST_F(StoreSetup, ChangeSetOfAnEditCarriesKeysAndOldValues)
{
    DocumentSchema* document = newDocument();
    document->setValue(u"title"_qs, u"Before"_qs);
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    ChangeSet seen;
    moc->addObserver(ContextEvent::DidSave, [&](ManagedObjectContext&, const ChangeSet& changes) { seen = changes; });
    document->setValue(u"title"_qs, u"After"_qs);
    document->setZqGross(Decimal(12));
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    ASSERT_EQ(seen.updated.size(), 1);
    const ObjectChange& change = seen.updated.first();
    EXPECT_EQ(change.uid, document->uid());
    EXPECT_EQ(change.changedKeys, (QStringList{u"gross"_qs, u"title"_qs}));
    EXPECT_EQ(change.oldValues.value(u"title"_qs).toString(), u"Before"_qs);
    EXPECT_EQ(change.newValues.value(u"title"_qs).toString(), u"After"_qs);
    EXPECT_EQ(seen.origin, ChangeOrigin::LocalEdit);
}

TEST_F(StoreSetup, UnwritableStorePathThrows)
{
    const QString path = dir.filePath(u"missing-folder/sub/library.sqlite"_qs);
    QFile blocker(dir.filePath(u"missing-folder"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_THROW(setupStore(path, workspace, ManagedObjectModel::sourceBundlePath()), CoreDataError);
}

TEST_F(StoreSetup, BundleWithoutModelThrowsTheLoggedText)
{
    QTemporaryDir emptyBundle;
    testsupport::LogCapture log;
    try {
        setupStore(dir.filePath(u"other.sqlite"_qs), workspace, emptyBundle.path());
        FAIL() << "no exception";
    } catch (const XLogThrowException& e) {
        EXPECT_EQ(e.message(), u"Error finding model in bundle"_qs);
    }
    EXPECT_TRUE(log.contains(u"Error finding model in bundle"_qs, MuraLog::Error));
}

TEST(DecimalHelpers, NegativeAndValue)
{
    EXPECT_EQ(model::zqNegative(dec("12.50")), dec("-12.50"));
    EXPECT_FALSE(model::zqNegative(Decimal::notANumber()));
    EXPECT_EQ(model::zqValue(Decimal(0)), Decimal(0));
    EXPECT_FALSE(model::zqValue(Decimal::notANumber()));
}
