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
    ASSERT_TRUE(testsupport::pumpUntil([&] { return reads.count() >= 2; }, 10000));
    EXPECT_EQ(logs.count(QStringLiteral("Skip sync, already in progress")), 2);
    EXPECT_TRUE(logs.contains(QStringLiteral("Reason: Manual forced trigger")));
    EXPECT_FALSE(logs.contains(QStringLiteral("Reason: Window active")));
    testsupport::pumpFor(700);
    EXPECT_EQ(reads.count(), 2);
}

TEST_F(SyncEngineTest, OnlyFileChangesOfOtherComputersStartALazyRead)
{
    auto a = makeComputer(QStringLiteral("a"));
    ReadCounter reads;
    testsupport::LogCapture logs;
    SyncTriggers& triggers = a->engine->triggers();
    for (const QString& path : {a->ownFolder() + QStringLiteral("/1/0.dat"), package + QStringLiteral("/assets/x/1/1.dat"),
                                package + QStringLiteral("/info.json"),
                                package + QStringLiteral("/transactions-old/") + kForeign + QStringLiteral("/1/0.dat")})
        triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), path);
    EXPECT_EQ(logs.count(QStringLiteral("Skip changed folder: ")), 4);
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), QString());
    EXPECT_TRUE(logs.contains(QStringLiteral("No URL provided")));

    const QString foreignFile = package + QStringLiteral("/transactions/") + kForeign + QStringLiteral("/1/0.dat");
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did appear"), foreignFile);
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did change"), foreignFile);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return reads.count() >= 1; }, 5000));
    EXPECT_TRUE(logs.contains(QStringLiteral("Reason: Subitem did change at ") + foreignFile));
    testsupport::pumpFor(700);
    EXPECT_EQ(reads.count(), 1);

    // After the library closed nothing starts any more.
    a->engine->stop();
    triggers.internalTriggerSyncDebounced(QStringLiteral("Subitem did appear"), foreignFile);
    a->engine->triggerSyncImmediate();
    testsupport::pumpFor(800);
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
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/0.dat"), encodeTransaction({change}, 1)));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return reads.count() >= 1; }, 5000));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->record(QStringLiteral("watched")) != nullptr; }, 5000));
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
        ASSERT_TRUE(writeFile(client + QStringLiteral("/1/0.dat"), encodeTransaction({change}, 1)));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return reads.count() >= 1; }, 4000));
        EXPECT_TRUE(logs.contains(QStringLiteral("Reason: Subitem did appear at ") + client));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return b.record(QStringLiteral("first")) != nullptr; }, 5000));
        b.close();
    }
}

// A conflict copy that the sync client leaves in a watched folder is put in place by the read the
// change starts, which then reads the file.
TEST_F(SyncEngineTest, ConflictCopyInAWatchedFolderIsReadByTheReadItStarts)
{
    const QString folder = package + QStringLiteral("/transactions/") + kForeign + QStringLiteral("/1");
    const auto doc = [](const QString& uid) {
        return QVariantMap{{QStringLiteral("_id"), uid}, {QStringLiteral("_v"), 1}, {QStringLiteral("_type"), QStringLiteral("doc")}};
    };
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/0.dat"), encodeTransaction({doc(QStringLiteral("zero"))}, 1)));
    auto b = makeComputer(QStringLiteral("b"));
    ASSERT_NE(b->record(QStringLiteral("zero")), nullptr);
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/1 (conflicted copy 2024-01-01 120000).dat"),
                          encodeTransaction({doc(QStringLiteral("one"))}, 2)));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return b->record(QStringLiteral("one")) != nullptr; }, 5000));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/1.dat")));
}
