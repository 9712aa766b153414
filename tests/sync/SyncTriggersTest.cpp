#include "SyncEngineFixture.h"

#include "sync/SyncTriggers.h"

#include "foundation/NotificationCenter.h"

#include "support/LogCapture.h"

using namespace synctest;

namespace {

// Counts the end-of-read notifications.
class ReadCounter
{
public:
    ReadCounter()
    {
        m_token = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                  [this](const Notification&) { ++m_count; });
    }
    ~ReadCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count() const { return m_count.load(); }

private:
    int m_token = 0;
    std::atomic<int> m_count{0};
};

const QString kForeign = QStringLiteral("ffffffffffffffffffffffffff");

using std::chrono::milliseconds;

// Until the queued read (and what its end arms) is over.
bool readsSettle(Computer& computer, const ReadCounter& reads, int expected)
{
    return testsupport::pumpUntil(
        [&] { return reads.count() >= expected && computer.engine->syncQueue().operationCount() == 0; });
}

// Whether a read is queued or running now.
bool readQueued(Computer& computer)
{
    return computer.engine->syncQueue().operationCount() > 0;
}

} // namespace

TEST_F(SyncEngineTest, TriggersDuringAReadFoldIntoOneFollowUpWithTheLastReason)
{
    auto a = makeComputer(QStringLiteral("a"));
    ReadCounter reads;
    testsupport::LogCapture logs;
    // The read needs the main thread, which is busy here: the later triggers find it running.
    a->engine->triggerSyncImmediate(QStringLiteral("Initial setup"));
    a->engine->triggerSyncImmediate(QStringLiteral("Window active"));
    a->engine->triggerSyncImmediate(QStringLiteral("Manual forced trigger"));
    EXPECT_TRUE(a->engine->triggers().isTriggerRequested());
    ASSERT_TRUE(readsSettle(*a, reads, 1));
    EXPECT_EQ(logs.count(QStringLiteral("Skip sync, already in progress")), 2);

    // One follow-up, 0.5 s after the end of the read, with the last reason.
    a->clock->advance(milliseconds(499));
    EXPECT_FALSE(readQueued(*a));
    a->clock->advance(milliseconds(1));
    ASSERT_TRUE(readsSettle(*a, reads, 2));
    EXPECT_TRUE(logs.contains(QStringLiteral("Reason: Manual forced trigger")));
    EXPECT_FALSE(logs.contains(QStringLiteral("Reason: Window active")));

    // Without requests, the next read follows 8 s after the last one ended, and so on.
    for (int round = 3; round <= 4; ++round) {
        a->clock->advance(milliseconds(7999));
        EXPECT_FALSE(readQueued(*a));
        a->clock->advance(milliseconds(1));
        ASSERT_TRUE(readsSettle(*a, reads, round));
    }
    EXPECT_EQ(logs.count(QStringLiteral(" ms. Reason: Interval sync triggered")), 2);
    EXPECT_EQ(reads.count(), 4);
}

TEST_F(SyncEngineTest, OnlyFileChangesOfOtherComputersStartALazyRead)
{
    auto a = makeComputer(QStringLiteral("a"));
    ReadCounter reads;
    testsupport::LogCapture logs;
    SyncTriggers& triggers = a->engine->triggers();
    for (const QString& path : {a->ownFolder() + QStringLiteral("/1/0.dat"),
                                package + QStringLiteral("/assets/x/1/1.dat"), package + QStringLiteral("/info.json"),
                                package + QStringLiteral("/transactions-old/") + kForeign + QStringLiteral("/1/0.dat")})
        triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), path);
    EXPECT_EQ(logs.count(QStringLiteral("Skip changed folder: ")), 4);
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), QString());
    EXPECT_TRUE(logs.contains(QStringLiteral("No URL provided")));
    a->clock->advance(milliseconds(10000));
    EXPECT_FALSE(readQueued(*a));
    EXPECT_EQ(reads.count(), 0);

    // A burst of changes starts one read 0.5 s after the last of them, with its reason.
    const QString foreignFile = package + QStringLiteral("/transactions/") + kForeign + QStringLiteral("/1/0.dat");
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did appear"), foreignFile);
    a->clock->advance(milliseconds(300));
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), foreignFile);
    a->clock->advance(milliseconds(499));
    EXPECT_FALSE(readQueued(*a));
    a->clock->advance(milliseconds(1));
    ASSERT_TRUE(readsSettle(*a, reads, 1));
    EXPECT_TRUE(logs.contains(QStringLiteral("Reason: Subitem did change at ") + foreignFile));
    EXPECT_FALSE(logs.contains(QStringLiteral("Reason: Subitem did appear at ")));

    // After the library closed nothing starts any more.
    a->engine->stop();
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did appear"), foreignFile);
    a->engine->triggerSyncImmediate();
    a->clock->advance(milliseconds(20000));
    EXPECT_FALSE(readQueued(*a));
    EXPECT_EQ(reads.count(), 1);
}

TEST_F(SyncEngineTest, WatcherNoticesANewFileOfAnotherComputer)
{
    const QString folder = package + QStringLiteral("/transactions/") + kForeign + QStringLiteral("/1");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto b = makeComputer(QStringLiteral("b"));
    ReadCounter reads;
    const QVariantMap change{{QStringLiteral("_id"), QStringLiteral("watched")},
                             {QStringLiteral("_v"), 1},
                             {QStringLiteral("_type"), QStringLiteral("doc")}};
    const int scheduled = b->clock->scheduledCount();
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/0.dat"), encodeTransaction({change}, 1)));
    // The watcher's event arms the lazy read.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->clock->scheduledCount() > scheduled; }));
    b->clock->advance(milliseconds(500));
    ASSERT_TRUE(readsSettle(*b, reads, 1));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->record(QStringLiteral("watched")) != nullptr; }));
}

// A numbered folder appears in a client folder that is watched already: its first file is read,
// and the folder is watched from then on, so that its next file starts a read of its own.
TEST_F(SyncEngineTest, WatcherNoticesANewNumberedFolderAndWatchesIt)
{
    const QString client = package + QStringLiteral("/transactions/") + kForeign;
    ASSERT_TRUE(QDir().mkpath(client));
    auto b = makeComputer(QStringLiteral("b"));
    ReadCounter reads;
    const auto doc = [](const QString& uid, int version) {
        return QVariantMap{{QStringLiteral("_id"), uid},
                           {QStringLiteral("_v"), version},
                           {QStringLiteral("_type"), QStringLiteral("doc")}};
    };
    int scheduled = b->clock->scheduledCount();
    ASSERT_TRUE(writeFile(client + QStringLiteral("/1/0.dat"), encodeTransaction({doc(QStringLiteral("new"), 1)}, 1)));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->clock->scheduledCount() > scheduled; }));
    b->clock->advance(milliseconds(500));
    ASSERT_TRUE(readsSettle(*b, reads, 1));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->record(QStringLiteral("new")) != nullptr; }));

    scheduled = b->clock->scheduledCount();
    ASSERT_TRUE(writeFile(client + QStringLiteral("/1/1.dat"), encodeTransaction({doc(QStringLiteral("next"), 2)}, 2)));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->clock->scheduledCount() > scheduled; }));
    b->clock->advance(milliseconds(500));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->record(QStringLiteral("next")) != nullptr; }));
}

// A new computer's client folder appears with its first file already inside: the watcher sees the
// folder only, yet the short debounced read follows, also when "transactions" itself is new.
TEST_F(SyncEngineTest, WatcherNoticesTheFirstFileOfANewClientFolder)
{
    const QVariantMap change{{QStringLiteral("_id"), QStringLiteral("first")},
                             {QStringLiteral("_v"), 1},
                             {QStringLiteral("_type"), QStringLiteral("doc")}};
    for (const bool transactionsExist : {true, false}) {
        SCOPED_TRACE(transactionsExist ? "transactions folder there" : "transactions folder new");
        QDir(package + QStringLiteral("/transactions")).removeRecursively();
        if (transactionsExist) {
            ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/transactions")));
        }
        Computer b(package, dir.filePath(transactionsExist ? QStringLiteral("b") : QStringLiteral("c")));
        b.open();
        ASSERT_TRUE(b.sync());
        ReadCounter reads;
        testsupport::LogCapture logs;
        // The whole client folder is in place before the main loop hears of any of it.
        const QString client = package + QStringLiteral("/transactions/") + kForeign;
        const int scheduled = b.clock->scheduledCount();
        ASSERT_TRUE(writeFile(client + QStringLiteral("/1/0.dat"), encodeTransaction({change}, 1)));
        // The watcher's event arms the lazy read.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return b.clock->scheduledCount() > scheduled; }));
        b.clock->advance(milliseconds(500));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return reads.count() >= 1; }));
        EXPECT_TRUE(logs.contains(QStringLiteral("Reason: Subitem did appear at ") + client));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return b.record(QStringLiteral("first")) != nullptr; }));
        b.close();
    }
}

// A conflict copy that the sync client leaves in a watched folder is put in place by the read the
// change starts, which then reads the file.
TEST_F(SyncEngineTest, ConflictCopyInAWatchedFolderIsReadByTheReadItStarts)
{
    const QString folder = package + QStringLiteral("/transactions/") + kForeign + QStringLiteral("/1");
    const auto doc = [](const QString& uid) {
        return QVariantMap{
            {QStringLiteral("_id"), uid}, {QStringLiteral("_v"), 1}, {QStringLiteral("_type"), QStringLiteral("doc")}};
    };
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/0.dat"), encodeTransaction({doc(QStringLiteral("zero"))}, 1)));
    auto b = makeComputer(QStringLiteral("b"));
    ASSERT_NE(b->record(QStringLiteral("zero")), nullptr);
    const int scheduled = b->clock->scheduledCount();
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/1 (conflicted copy 2024-01-01 120000).dat"),
                          encodeTransaction({doc(QStringLiteral("one"))}, 2)));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->clock->scheduledCount() > scheduled; }));
    b->clock->advance(milliseconds(500));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->record(QStringLiteral("one")) != nullptr; }));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/1.dat")));
}
