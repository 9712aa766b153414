// A read pass merges in a private context and hands its records to the main context at its end;
// this computer goes on editing the main context meanwhile. Each test holds the pass at the read of
// a file of a last client (its id sorts after every other), when everything before it is merged,
// and lets the main context change the record there.

#include "SyncEngineFixture.h"

#include "sync/SyncTransaction.h"

#include "model/TagSchema.h"

#include "foundation/MainThread.h"

#include <functional>
#include <mutex>

using namespace synctest;

namespace {

// Runs `action` once, on the reading thread, before the first read of a path containing `part`.
class FilesThatActOnARead : public testsupport::FailingFileSystem
{
public:
    void onRead(const QString& part, std::function<void()> action)
    {
        std::lock_guard guard(m_lock);
        m_part = part;
        m_action = std::move(action);
    }

    FileResult<void> readFile(const QString& path, qint64 maxBytes, QByteArray& data) override
    {
        std::function<void()> action;
        {
            std::lock_guard guard(m_lock);
            if (m_action && path.contains(m_part))
                action = std::exchange(m_action, {});
        }
        if (action)
            action();
        return FailingFileSystem::readFile(path, maxBytes, data);
    }

private:
    std::mutex m_lock;
    QString m_part;
    std::function<void()> m_action;
};

const QString kLastClient = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzz");

} // namespace

class AnEditDuringARead : public SyncEngineTest
{
protected:
    void SetUp() override
    {
        SyncEngineTest::SetUp();
        here = std::make_unique<Computer>(package, dir.filePath(QStringLiteral("here")));
        here->files = files;
        here->open();
        ASSERT_TRUE(here->sync());
        other = makeComputer(QStringLiteral("other"));
    }

    // Transaction `index` of the last client: a new tag, which the pass reads after the others.
    QString writeLastClientsFile(qint64 index)
    {
        const QString relative = QStringLiteral("/transactions/%1/1/%2.dat").arg(kLastClient).arg(index);
        const QVariantMap tag{{QStringLiteral("_id"), zqUUID()},
                              {QStringLiteral("_type"), QStringLiteral("tag")},
                              {QStringLiteral("_v"), 1},
                              {QStringLiteral("title"), QStringLiteral("tag %1").arg(index)}};
        EXPECT_TRUE(writeFile(package + relative, encodeTransaction({tag}, 1798451961)));
        return relative;
    }

    std::shared_ptr<FilesThatActOnARead> files = std::make_shared<FilesThatActOnARead>();
    std::unique_ptr<Computer> here;
    std::unique_ptr<Computer> other;
};

// The other computer changed the title; this one changes it too while its read of that change runs.
// The change made here is the later one, and it is saved with the higher version: both computers
// end with it. Before, the pass handed over the other's title in its place here only, under this
// computer's version (the computers disagreed for good), or, not saved yet, the edit was gone.
TEST_F(AnEditDuringARead, IsKeptOverTheValueTheReadTookAndBothComputersEndWithIt)
{
    struct Case
    {
        const char* name;
        bool editedBefore; // else while the pass merges
        bool savedDuring;  // else after the pass
    };
    const QList<Case> cases{
        {"made and saved while the read merged", false, true},
        {"made before the read, saved while it merged", true, true},
        {"made before the read, saved after it", true, false},
    };
    qint64 index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString uid = here->newDocument(QStringLiteral("first"))->uid();
        ASSERT_TRUE(here->save());
        ASSERT_TRUE(other->sync());
        ASSERT_NE(other->record(uid), nullptr);
        other->record(uid)->setValue(QStringLiteral("title"), QStringLiteral("the other's"));
        ASSERT_TRUE(other->save());

        const auto edit = [&] { here->record(uid)->setValue(QStringLiteral("title"), QStringLiteral("mine")); };
        if (c.editedBefore)
            edit();
        bool editedDuring = false;
        files->onRead(writeLastClientsFile(index++), [&] {
            zqRunOnMainSync([&] {
                if (!c.editedBefore)
                    edit();
                if (c.savedDuring) {
                    EXPECT_TRUE(here->moc->save().ok());
                }
                editedDuring = true;
            });
        });
        ASSERT_TRUE(here->sync());
        ASSERT_TRUE(editedDuring);
        if (!c.savedDuring) {
            ASSERT_TRUE(here->save());
        }
        here->settle();
        ASSERT_TRUE(other->sync());

        EXPECT_EQ(here->record(uid)->title().toStdString(), "mine");
        EXPECT_EQ(other->record(uid)->title().toStdString(), "mine");
        EXPECT_EQ(here->record(uid)->integerValue(QStringLiteral("syncTime_")), 3);
    }
}

// Tags are entries of one set, each with its own version: an entry the read took stays beside
// one this computer set meanwhile.
TEST_F(AnEditDuringARead, OfOneTagKeepsTheTagTheReadTook)
{
    auto* document = here->newDocument(QStringLiteral("tagged"));
    const QString uid = document->uid();
    auto* mine = here->moc->insertNewObject<TagSchema>(QString::fromUtf16(TagSchema::kEntityName));
    mine->setValue(QStringLiteral("title"), QStringLiteral("mine"));
    ASSERT_TRUE(here->save());
    ASSERT_TRUE(other->sync());
    auto* theirs = other->moc->insertNewObject<TagSchema>(QString::fromUtf16(TagSchema::kEntityName));
    theirs->setValue(QStringLiteral("title"), QStringLiteral("the other's"));
    other->record<DocumentSchema>(uid)->zqSetTag(theirs->uid(), true);
    ASSERT_TRUE(other->save());

    files->onRead(writeLastClientsFile(0), [&] {
        zqRunOnMainSync([&] {
            here->record<DocumentSchema>(uid)->zqSetTag(mine->uid(), true);
            EXPECT_TRUE(here->moc->save().ok());
        });
    });
    ASSERT_TRUE(here->sync());
    here->settle();
    ASSERT_TRUE(other->sync());

    for (Computer* computer : {here.get(), other.get()}) {
        QStringList tags;
        for (const TagSchema* tag : computer->record<DocumentSchema>(uid)->zqTags())
            tags.append(tag->title());
        tags.sort();
        EXPECT_EQ(tags.join(u',').toStdString(), "mine,the other's") << (computer == here.get() ? "here" : "other");
    }
}
