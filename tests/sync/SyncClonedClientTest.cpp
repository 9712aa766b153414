// A cloned disk started at the same time as its original, each with its own copy of the package
// that a cloud folder keeps equal: the test carries the files between the copies as the cloud
// client would, with the conflict copies it makes when both wrote one file.

#include "SyncEngineFixture.h"

#include "sync/SyncConflictScan.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncLocalStorage.h"
#include "sync/SyncStatus.h"

#include "support/LogCapture.h"

#include <QFileInfo>

using namespace synctest;

namespace {

// The per-device folder of `fromHome` for `fromPackage` as a disk clone has it: the same home, the
// package at another place (here), the status naming that place.
bool cloneHome(const QString& fromHome, const QString& fromPackage, const QString& toHome, const QString& toPackage)
{
    const auto info = readInfoFile(infoFileURL(toPackage));
    if (!info || !copyFolder(fromHome, toHome))
        return false;
    const auto from = localWorkspaceHash(info->workspaceId, QDir::cleanPath(fromPackage));
    const auto to = localWorkspaceHash(info->workspaceId, QDir::cleanPath(toPackage));
    if (!from || !to || !QDir().rename(toHome + u'/' + *from, toHome + u'/' + *to))
        return false;
    const QString statusFile = toHome + u'/' + *to + QStringLiteral("/status-5.json");
    auto status = readSyncStatus(statusFile);
    if (!status)
        return false;
    status->libraryUrl = localLibraryUrl(QDir::cleanPath(toPackage));
    return writeSyncStatus(statusFile, *status);
}

// Both packages got their own version of `relative`: the cloud client keeps the later one (the
// second package's) in place in both and the other beside it as a conflict copy.
bool meetInTheCloud(const QString& first, const QString& second, const QString& relative)
{
    const QFileInfo name(relative);
    const QString copy = name.path() + u'/' + name.completeBaseName()
                         + QStringLiteral(".sync-conflict-20261228-030000-ABCDEFG.") + name.suffix();
    const QByteArray earlier = readFile(first + u'/' + relative);
    const QByteArray later = readFile(second + u'/' + relative);
    if (earlier.isEmpty() || later.isEmpty() || earlier == later)
        return false;
    return writeFile(first + u'/' + relative, later) && writeFile(first + u'/' + copy, earlier)
           && writeFile(second + u'/' + copy, earlier);
}

bool carry(const QString& from, const QString& to, const QString& relativeFolder)
{
    return copyFolder(from + u'/' + relativeFolder, to + u'/' + relativeFolder);
}

QString transactionPath(const QString& clientId, qint64 index)
{
    // Numbers below 1000 lie in the folder "1".
    return QStringLiteral("transactions/") + clientId + QStringLiteral("/1/") + QString::number(index)
           + QStringLiteral(".dat");
}

} // namespace

// Each computer's first transaction as the shared client takes the same number, and the cloud
// folder keeps the clone's in place. Whichever computer meets the other's mark next goes on as a
// client of its own and sends again what it sent as the shared client, which the other may have
// replaced; in the end both hold every document either saved, and the title both changed at one
// version is the same on both.
TEST_F(SyncEngineTest, ClonesOnTwoCopiesOfThePackageLeaveTheSharedClientWhenTheyMeetAndLoseNothing)
{
    const QString first = package;
    const QString second = dir.filePath(QStringLiteral("second-cloud/Library.papyrant"));
    const QString firstHome = dir.filePath(QStringLiteral("first"));
    const QString secondHome = dir.filePath(QStringLiteral("second"));
    Computer original(first, firstHome);
    original.open();
    ASSERT_TRUE(original.sync());
    const QString both = original.newDocument(QStringLiteral("before the copy"))->uid();
    ASSERT_TRUE(original.save());
    const QString shared = original.clientId();
    const qint64 next = original.engine->statusCopy().localIndex;
    original.close();
    ASSERT_TRUE(copyFolder(first, second));
    ASSERT_TRUE(cloneHome(firstHome, first, secondHome, second));

    Computer clone(second, secondHome);
    original.open();
    clone.open();
    ASSERT_EQ(clone.clientId(), shared);
    original.record(both)->setValue(QStringLiteral("title"), QStringLiteral("the original's title"));
    const QString fromOriginal = original.newDocument(QStringLiteral("from the original"))->uid();
    ASSERT_TRUE(original.save());
    clone.record(both)->setValue(QStringLiteral("title"), QStringLiteral("the clone's title"));
    const QString fromClone = clone.newDocument(QStringLiteral("from the clone"))->uid();
    ASSERT_TRUE(clone.save());
    ASSERT_TRUE(meetInTheCloud(first, second, transactionPath(shared, next)));
    ASSERT_TRUE(meetInTheCloud(first, second,
                               QStringLiteral("transactions/") + shared + QStringLiteral("/")
                                   + QLatin1String(SyncTransactionStore::kWriterMarkFileName)));

    // The original meets the clone's mark before it writes again.
    const QString againFromOriginal = original.newDocument(QStringLiteral("again from the original"))->uid();
    {
        testsupport::LogCapture logs;
        ASSERT_TRUE(original.save());
        EXPECT_TRUE(logs.contains(QStringLiteral("#sync Another computer writes as client ") + shared));
    }
    const QString originalClient = original.clientId();
    EXPECT_NE(originalClient, shared);
    // Its first transaction again, then the new one.
    EXPECT_EQ(fileCount(first + QStringLiteral("/transactions/") + originalClient), 2);
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + originalClient));

    // The clone meets the original's mark in the conflict copy.
    const QString againFromClone = clone.newDocument(QStringLiteral("again from the clone"))->uid();
    ASSERT_TRUE(clone.save());
    const QString cloneClient = clone.clientId();
    EXPECT_NE(cloneClient, shared);
    EXPECT_NE(cloneClient, originalClient);
    ASSERT_TRUE(carry(second, first, QStringLiteral("transactions/") + cloneClient));

    // Each package is looked at whole for conflict copies, as it is every few minutes (the reads
    // that the time passed starts end first).
    for (Computer* computer : {&original, &clone}) {
        computer->clock->advance(SyncConflictScan::kWholePackageInterval + std::chrono::seconds(1));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return computer->engine->syncQueue().operationCount() == 0; }));
        (void)computer->sync();
        for (const QString& uid : {fromOriginal, againFromOriginal, fromClone, againFromClone})
            EXPECT_NE(computer->record(uid), nullptr) << uid.toStdString();
    }
    EXPECT_EQ(original.record(both)->stringValue(QStringLiteral("title")),
              clone.record(both)->stringValue(QStringLiteral("title")));
}

// Whichever other client a value at one version meets, it settles the same under the new client id
// as under the one it leaves, however often a computer has to leave one.
TEST(SyncClientSuccessor, SortsLikeTheClientItLeavesAgainstEveryOtherOne)
{
    QString client = zqUUID();
    for (int round = 0; round < 6; ++round) {
        const QString next = SyncOutbox::successorClientId(client);
        EXPECT_TRUE(isSyncIdentifier(next)) << next.toStdString();
        EXPECT_NE(next, client);
        for (const QString& other : {zqUUID(), zqUUID(), zqUUID(), client.left(25), QStringLiteral("c") + zqUUID()})
            EXPECT_EQ(other < client, other < next) << other.toStdString() << " " << client.toStdString();
        client = next;
    }
}
