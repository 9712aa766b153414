#include "ModelFixture.h"

#include "model/TagSchema.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <atomic>
#include <thread>

using namespace modeltest;

using Tags = ModelTest;

TEST_F(Tags, StoredForms)
{
    DocumentSchema* d = newDocument();
    d->zqTagsSetByUID({});
    EXPECT_EQ(d->dataValue(u"tagsJson"_qs), QByteArray("{}"));
    EXPECT_TRUE(d->zqTagsUIDList().isEmpty());

    d->zqTagsSetByUID({u"b"_qs, u"a"_qs, u"b"_qs});
    EXPECT_EQ(d->zqTagsUIDList(), (QStringList{u"a"_qs, u"b"_qs}));

    struct Case
    {
        const char* json;
        QStringList uids;
    };
    const Case cases[] = {
        {R"(["a","b"])", {}},                                        // not an object
        {R"({"a":true,"b":1,"c":0,"d":false})", {u"a"_qs, u"b"_qs}}, // 1 and 0 from older writers
        {R"({"a":true,"b":"yes"})", {}},                             // one bad value spoils the object
        {R"({"a":true,"b":2})", {}},
        {"not json", {}},
    };
    for (const Case& c : cases) {
        d->setValue(u"tagsJson"_qs, QByteArray(c.json));
        EXPECT_EQ(d->zqTagsUIDList(), c.uids) << c.json;
    }
}

TEST_F(Tags, SingleTagChangesKeepTheOthers)
{
    DocumentSchema* d = newDocument();
    d->setValue(u"tagsJson"_qs, QByteArray(R"({"a":true,"off":false})"));
    d->zqSetTag(u"b"_qs, true);
    EXPECT_EQ(d->dataValue(u"tagsJson"_qs), QByteArray(R"({"a":true,"b":true,"off":false})"));
    d->zqSetTag(u"missing"_qs, false);
    d->zqSetTag(u"a"_qs, false);
    EXPECT_EQ(d->dataValue(u"tagsJson"_qs), QByteArray(R"({"b":true,"off":false})"));

    d->setValue(u"tagsJson"_qs, QByteArray(R"(["x"])"));
    d->zqSetTag(u"c"_qs, true);
    EXPECT_EQ(d->zqTagsUIDList(), QStringList{u"c"_qs});
}

TEST_F(Tags, FindOrCreateByTitle)
{
    TagSchema* travel = newRecord<TagSchema>(u"travel"_qs);
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    EXPECT_EQ(getOrCreateTagUID(moc.get(), u"Travel"_qs, true), travel->uid());
    EXPECT_EQ(workspace->tagCache.value(u"Travel"_qs), travel->uid());
    EXPECT_EQ(moc->zqCount(u"TagSchema"_qs), 1);

    EXPECT_FALSE(getOrCreateTagUID(moc.get(), u"Food"_qs, false));
    EXPECT_EQ(moc->zqCount(u"TagSchema"_qs), 1);

    const std::optional<QString> food = getOrCreateTagUID(moc.get(), u"Food"_qs, true);
    ASSERT_TRUE(food);
    EXPECT_FALSE(moc->hasChanges()) << "a new tag is saved at once";
    EXPECT_EQ(BaseSchema::zqGetRecord<TagSchema>(moc.get(), *food)->title(), u"Food"_qs);

    testsupport::LogCapture log;
    EXPECT_FALSE(getOrCreateTagUID(nullptr, u"x"_qs, true));
    EXPECT_FALSE(getOrCreateTagUID(moc.get(), u""_qs, true));
    EXPECT_TRUE(log.contains(u"No managed object context provided"_qs, MuraLog::Warning));
    EXPECT_TRUE(log.contains(u"Attempted to get or create tag with empty title"_qs, MuraLog::Warning));
}

// A cached tag that was deleted since is not handed out again.
// Many new tags at once are one save of the context, not one for each tag.
TEST_F(Tags, NewTagsFromTitlesAreSavedTogether)
{
    DocumentSchema* d = newDocument();
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    int saves = 0;
    const int token =
        moc->addObserver(ContextEvent::DidSave, [&](ManagedObjectContext&, const ChangeSet&) { ++saves; });
    QStringList titles;
    for (int i = 0; i < 50; ++i)
        titles << u"tag %1"_qs.arg(i);
    d->zqTagsSetByString(titles);
    moc->removeObserver(token);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(d->zqTagsUIDList().size(), 50);
    EXPECT_EQ(moc->zqCount(u"TagSchema"_qs), 50);
}

TEST_F(Tags, CacheSkipsDeletedTags)
{
    const std::optional<QString> first = getOrCreateTagUID(moc.get(), u"Old"_qs, true);
    ASSERT_TRUE(first);
    BaseSchema::zqGetRecord<TagSchema>(moc.get(), *first)->setZqIsDeleted(true);
    const std::optional<QString> second = getOrCreateTagUID(moc.get(), u"Old"_qs, true);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
}

TEST_F(Tags, RecordsTitlesAndDisplayText)
{
    DocumentSchema* d = newDocument();
    d->zqTagsSetByString({u"b"_qs, u"A"_qs, u"C"_qs});
    EXPECT_EQ(d->zqTags().size(), 3);
    EXPECT_EQ(d->zqTagsAsCommaSeparatedString(), u"A, b, C"_qs);

    TagSchema* gone = BaseSchema::recordWithTitle<TagSchema>(moc.get(), u"C"_qs);
    ASSERT_TRUE(gone);
    gone->setZqIsDeleted(true);
    testsupport::LogCapture log;
    EXPECT_EQ(d->zqTags().size(), 2);
    EXPECT_TRUE(log.contains(u"#tags uid count 3 does not match tags count 2"_qs, MuraLog::Warning));
    EXPECT_EQ(d->zqTagsUIDList().size(), 3) << "the uid stays in tagsJson";

    QList<TagSchema*> tags = d->zqTags();
    d->setZqTags(tags.mid(0, 1));
    EXPECT_EQ(d->zqTagsUIDList(), QStringList{tags.first()->uid()});
}

TEST(TagTitles, Normalization)
{
    EXPECT_EQ(TagSchema::normalizedTitle(u" Travel / Costs 2024! "_qs), u"travel-costs-2024"_qs);
    EXPECT_EQ(TagSchema::normalizedTitle(u"a__b;;c"_qs), u"a-b-c"_qs);
    EXPECT_EQ(TagSchema::normalizedTitle(u"--Ä@ö--"_qs), u"ä-ö"_qs);
    EXPECT_EQ(TagSchema::normalizedTitle(u"???"_qs), u""_qs);
}

// Imports on two workers and the main thread meet the same new title: one tag, no deadlock
// (the lock is never held while a save waits for the main thread).
TEST_F(Tags, ConcurrentFindOrCreateMakesOneTag)
{
    std::atomic<int> finished{0};
    QString uids[2];
    auto work = [&](int slot) {
        const ManagedObjectContextPtr child = moc->zqPrivateMOC();
        child->performAndWait(
            [&] { uids[slot] = getOrCreateTagUID(child.get(), u"Travel"_qs, true).value_or(QString()); });
        child->zqSaveToParent();
        ++finished;
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    const std::optional<QString> mainUid = getOrCreateTagUID(moc.get(), u"Travel"_qs, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finished.load() == 2; }));
    a.join();
    b.join();
    ASSERT_TRUE(mainUid);
    EXPECT_EQ(uids[0], *mainUid);
    EXPECT_EQ(uids[1], *mainUid);
    moc->zqSaveAndHandleError();
    EXPECT_EQ(moc->zqCount(u"TagSchema"_qs), 1);
}
