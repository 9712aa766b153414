#include "SyncEngineFixture.h"

#include "sync/SyncChangeRecord.h"
#include "sync/SyncStatus.h"

#include <QDir>

using namespace synctest;
using FileOp = testsupport::FailingFileSystem::Operation;

namespace {

// How far the status file on disk says this computer has written.
qint64 localIndexOnDisk(const Computer& computer)
{
    const auto status = readSyncStatus(computer.engine->statusFileUrl());
    return status ? status->localIndex : -1;
}

QString title(const QVariantList& records)
{
    return records.isEmpty() ? QString() : records.first().toMap().value(QStringLiteral("title")).toString();
}

// The transaction files of the computer's client (they lie in numbered folders), not its writer's mark.
QString transactionsOf(const Computer& computer)
{
    return QStringLiteral("/transactions/") + computer.clientId() + QStringLiteral("/[0-9]+/");
}

} // namespace

TEST_F(SyncEngineTest, AFailedTransactionWriteIsRetriedOnTheNextPass)
{
    auto a = makeComputer(QStringLiteral("a"));
    // The second transaction's write fails.
    a->files->failOn(FileOp::write, transactionsOf(*a), 1, 1);
    auto* document = a->newDocument(QStringLiteral("first"));
    ASSERT_TRUE(a->save());
    document->setValue(QStringLiteral("title"), QStringLiteral("kept"));
    ASSERT_TRUE(a->save());
    EXPECT_EQ(a->files->failureCount(), 1);
    EXPECT_EQ(fileCount(a->ownFolder()), 1);
    EXPECT_EQ(a->engine->statusCopy().localIndex, 1);
    EXPECT_EQ(a->engine->outbox().readyCount(), 1);

    a->sync();
    EXPECT_EQ(a->engine->outbox().readyCount(), 0);
    EXPECT_EQ(a->engine->statusCopy().localIndex, 2);
    EXPECT_EQ(localIndexOnDisk(*a), 2);
    EXPECT_EQ(title(recordsOf(a->ownFolder(), 0)), QStringLiteral("first"));
    const QVariantList written = recordsOf(a->ownFolder(), 1);
    EXPECT_EQ(title(written), QStringLiteral("kept"));
    EXPECT_EQ(written.first().toMap().value(QStringLiteral("_v")).toLongLong(),
              document->integerValue(QStringLiteral("syncTime_")));

    auto b = makeComputer(QStringLiteral("b"));
    ASSERT_NE(b->record(document->uid()), nullptr);
    EXPECT_EQ(b->record(document->uid())->title(), QStringLiteral("kept"));
}

TEST_F(SyncEngineTest, AFailedStatusWriteIsMadeGoodByTheNextPassAndNeverCostsATransaction)
{
    auto a = makeComputer(QStringLiteral("a"));
    a->files->failOn(FileOp::write, QStringLiteral("/status-5\\.json$"));
    auto* document = a->newDocument(QStringLiteral("first"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    EXPECT_EQ(a->files->failureCount(), 1);
    EXPECT_EQ(title(recordsOf(a->ownFolder(), 0)), QStringLiteral("first"));
    EXPECT_EQ(a->engine->statusCopy().localIndex, 1);
    EXPECT_EQ(localIndexOnDisk(*a), 0);
    a->sync();
    EXPECT_EQ(localIndexOnDisk(*a), 1);

    // Failed again, and the library closes before any pass: the status on disk is behind the
    // package, and the next transaction must not take the number of the one written.
    a->files->failOn(FileOp::write, QStringLiteral("/status-5\\.json$"));
    document->setValue(QStringLiteral("title"), QStringLiteral("second"));
    ASSERT_TRUE(a->save());
    EXPECT_EQ(localIndexOnDisk(*a), 1);
    a->close();
    // The outbox kept the transaction that the status does not count: the start finds its bytes
    // in place and counts them.
    a->open();
    EXPECT_EQ(a->engine->statusCopy().localIndex, 2);
    a->record(uid)->setValue(QStringLiteral("title"), QStringLiteral("third"));
    ASSERT_TRUE(a->save());
    EXPECT_EQ(title(recordsOf(a->ownFolder(), 0)), QStringLiteral("first"));
    EXPECT_EQ(title(recordsOf(a->ownFolder(), 1)), QStringLiteral("second"));
    EXPECT_EQ(title(recordsOf(a->ownFolder(), 2)), QStringLiteral("third"));
    EXPECT_EQ(localIndexOnDisk(*a), 3);

    auto b = makeComputer(QStringLiteral("b"));
    EXPECT_EQ(b->record(uid)->title(), QStringLiteral("third"));
}

TEST_F(SyncEngineTest, ASavedChangeThatCouldNotGoOutGoesOutAfterAStop)
{
    // The transaction cannot reach the package before the stop; after the start it must, once.
    const struct
    {
        const char* why;
        bool statusFails;
    } cases[] = {
        {"package not written", false},
        {"package and status not written", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto a = makeComputer(QStringLiteral("a%1").arg(n++));
        a->files->failOn(FileOp::write, transactionsOf(*a));
        if (c.statusFails)
            a->files->failOn(FileOp::write, QStringLiteral("/status-5\\.json$"));
        auto* document = a->newDocument(QString::fromLatin1(c.why));
        const QString uid = document->uid();
        ASSERT_TRUE(a->save());
        EXPECT_EQ(fileCount(a->ownFolder()), 0);
        EXPECT_EQ(a->engine->outbox().readyCount(), 1);
        // Kept in the store with the save: no file of its own waits in the outbox.
        const QString outbox = a->engine->localStorageFolder() + QStringLiteral("/outbox");
        EXPECT_EQ(waitingInOutbox(outbox), QStringList());
        a->close();

        a->open();
        EXPECT_EQ(title(recordsOf(a->ownFolder(), 0)), QString::fromLatin1(c.why));
        EXPECT_EQ(fileCount(a->ownFolder()), 1);
        EXPECT_EQ(a->engine->statusCopy().localIndex, 1);
        EXPECT_EQ(a->engine->outbox().readyCount(), 0);
        // Sent: not again at the next start.
        a->close();
        a->open();
        EXPECT_EQ(fileCount(a->ownFolder()), 1);
        EXPECT_EQ(a->engine->statusCopy().localIndex, 1);

        auto b = makeComputer(QStringLiteral("b%1").arg(n));
        ASSERT_NE(b->record(uid), nullptr);
        EXPECT_EQ(b->record(uid)->title(), QString::fromLatin1(c.why));
    }
}

TEST_F(SyncEngineTest, AnOutboxFileThatCannotBeReadAtTheStartIsKeptForTheNextStart)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* document = a->newDocument(QStringLiteral("saved"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    const QString outbox = a->engine->localStorageFolder() + QStringLiteral("/outbox");
    a->close();

    // Left ready by an earlier build, which kept transactions in files of their own.
    SyncChangeRecord line;
    line.uid = uid;
    line.version = 2;
    line.type = QStringLiteral("doc");
    line.values.insert(QStringLiteral("title"), QStringLiteral("waiting"));
    ASSERT_TRUE(QDir().mkpath(outbox));
    ASSERT_TRUE(writeFile(outbox + QStringLiteral("/40.ready"), encodeTransaction({line.toJsonObject()}, 100)));
    a->files->failOn(FileOp::read, QStringLiteral("/outbox/\\d+\\.ready$"));
    a->open();
    EXPECT_EQ(fileCount(a->ownFolder()), 1);
    a->close();

    a->open();
    EXPECT_EQ(title(recordsOf(a->ownFolder(), 1)), QStringLiteral("waiting"));
    auto b = makeComputer(QStringLiteral("b"));
    ASSERT_NE(b->record(uid), nullptr);
    EXPECT_EQ(b->record(uid)->title(), QStringLiteral("waiting"));
}

TEST_F(SyncEngineTest, AFailedReadOfAnotherComputersFileIsReadAgainOnTheNextPass)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* document = a->newDocument(QStringLiteral("remote"));
    ASSERT_TRUE(a->save());

    auto b = makeComputer(QStringLiteral("b"));
    document->setValue(QStringLiteral("title"), QStringLiteral("changed"));
    ASSERT_TRUE(a->save());
    b->files->failOn(FileOp::read, QStringLiteral("/transactions/") + a->clientId() + QStringLiteral("/1/1\\.dat$"));
    b->sync();
    EXPECT_EQ(b->files->failureCount(), 1);
    EXPECT_EQ(b->record(document->uid())->title(), QStringLiteral("remote"));
    EXPECT_EQ(b->engine->statusCopy().readPosition(a->clientId()), 1);

    b->sync();
    EXPECT_EQ(b->record(document->uid())->title(), QStringLiteral("changed"));
    EXPECT_EQ(b->engine->statusCopy().readPosition(a->clientId()), 2);
}
