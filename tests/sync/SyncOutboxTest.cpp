#include "SyncEngineFixture.h"

#include "sync/SyncChangeRecord.h"

#include <QFile>

using namespace synctest;

TEST_F(SyncEngineTest, AfterAStopOnlyTransactionsWhoseSaveCompletedGoOut)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* document = a->newDocument(QStringLiteral("saved"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    const QString outbox = a->engine->localStorageFolder() + QStringLiteral("/outbox");
    a->close();

    // Left behind by a stop between the store's save and the file write: the store has version 1,
    // so a transaction of version 1 was saved and one of version 2 was not.
    auto staged = [&](qint64 version, const QString& title) {
        SyncChangeRecord line;
        line.uid = uid;
        line.version = version;
        line.type = QStringLiteral("doc");
        line.values.insert(QStringLiteral("title"), title);
        return encodeTransaction({line.toJsonObject()}, 100);
    };
    ASSERT_TRUE(writeFile(outbox + QStringLiteral("/7.staged"), staged(1, QStringLiteral("was saved"))));
    ASSERT_TRUE(writeFile(outbox + QStringLiteral("/8.staged"), staged(2, QStringLiteral("never saved"))));
    a->open();

    EXPECT_EQ(fileCount(a->ownFolder()), 2);
    const QVariantList published = recordsOf(a->ownFolder(), 1);
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("was saved"));
    EXPECT_EQ(a->engine->statusCopy().localIndex, 2);
    EXPECT_EQ(waitingInOutbox(outbox), QStringList());
}

TEST_F(SyncEngineTest, AFailedWriteIsRetriedUnderTheSameNumber)
{
    auto a = makeComputer(QStringLiteral("a"));
    // A file where the client's folder should be makes every write fail.
    const QString folder = a->ownFolder();
    ASSERT_TRUE(writeFile(folder, "blocking"));
    auto* document = a->newDocument(QStringLiteral("first"));
    ASSERT_TRUE(a->save());
    EXPECT_EQ(a->engine->statusCopy().localIndex, 0);
    EXPECT_EQ(a->engine->outbox().readyCount(), 1);

    ASSERT_TRUE(QFile::remove(folder));
    document->setValue(QStringLiteral("title"), QStringLiteral("second"));
    ASSERT_TRUE(a->save());
    EXPECT_EQ(a->engine->statusCopy().localIndex, 2);
    EXPECT_EQ(recordsOf(folder, 0).first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("first"));
    EXPECT_EQ(recordsOf(folder, 1).first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("second"));

    // The other computer reads both in order.
    auto b = makeComputer(QStringLiteral("b"));
    EXPECT_EQ(b->record(document->uid())->title(), QStringLiteral("second"));
}

TEST_F(SyncEngineTest, AssetNumbersAreGivenOutOnceAndKeptInTheStatus)
{
    auto a = makeComputer(QStringLiteral("a"));
    std::atomic<int> done{0};
    QList<qint64> numbers;
    std::mutex lock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const qint64 n = a->engine->allocateAssetIndex();
                std::lock_guard guard(lock);
                numbers.append(n);
            }
            ++done;
        });
    for (auto& thread : threads)
        thread.join();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.size(), 100);
    EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end());
    a->close();
    a->open();
    EXPECT_EQ(a->engine->statusCopy().localAssetIndex, 100);
}
