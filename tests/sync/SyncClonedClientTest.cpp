// A cloned disk started at the same time as its original, each with its own copy of the package
// that a cloud folder keeps equal: the test carries the files between the copies as the cloud
// client would, with the conflict copies it makes when both wrote one file.

#include "SyncEngineFixture.h"

#include "sync/SyncAssetUrl.h"
#include "sync/SyncConflictScan.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncLocalStorage.h"
#include "sync/SyncStatus.h"

#include "support/LogCapture.h"

#include <QDirIterator>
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
QString conflictCopyOf(const QString& relative)
{
    const QFileInfo name(relative);
    return name.path() + u'/' + name.completeBaseName() + QStringLiteral(".sync-conflict-20261228-030000-ABCDEFG.")
           + name.suffix();
}

bool meetInTheCloud(const QString& first, const QString& second, const QString& relative)
{
    const QString copy = conflictCopyOf(relative);
    const QByteArray earlier = readFile(first + u'/' + relative);
    const QByteArray later = readFile(second + u'/' + relative);
    if (earlier.isEmpty() || later.isEmpty() || earlier == later)
        return false;
    return writeFile(first + u'/' + relative, later) && writeFile(first + u'/' + copy, earlier)
           && writeFile(second + u'/' + copy, earlier);
}

// The cloud client brings the folder's files, in place of those there.
bool carry(const QString& from, const QString& to, const QString& relativeFolder)
{
    QDirIterator it(from + u'/' + relativeFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(from).relativeFilePath(source);
        if (!writeFile(to + u'/' + relative, readFile(source)))
            return false;
    }
    return true;
}

// Stores `bytes` as the library's asset store does, for a new document that names them.
QString newDocumentWithFile(Computer& computer, const QString& title, const QByteArray& bytes)
{
    const SyncNewAsset place =
        computer.engine->newAssetPlace(assetInfo(bytes, QStringLiteral("scan.pdf"), QStringLiteral("application/pdf")));
    EXPECT_FALSE(place.path.isEmpty());
    EXPECT_TRUE(computer.engine->files().zqWriteDataAndWait(bytes, place.path));
    DocumentSchema* document = computer.newDocument(title);
    document->setZqAsset(place.reference);
    return document->uid();
}

// The bytes a computer opens for a document: the file its reference names in its copy of the package.
QByteArray fileOf(const Computer& computer, const QString& package, const QString& uid)
{
    const auto* document = computer.record<DocumentSchema>(uid);
    if (!document)
        return {};
    const auto path = assetFilePathForUrl(package, document->zqAsset(), computer.engine->extForStorage());
    return path ? readFile(*path) : QByteArray();
}

QString transactionPath(const QString& clientId, qint64 index)
{
    // Numbers below 1000 lie in the folder "1".
    return QStringLiteral("transactions/") + clientId + QStringLiteral("/1/") + QString::number(index)
           + QStringLiteral(".dat");
}

} // namespace

// An original and its clone on two copies of one package; both have saved once as the shared
// client, under the same number and with the same title changed at one version, before the cloud
// folder met the two versions of that transaction and of the client folder's mark.
// A computer that saved once, its home and its package copied: the clone's home and copy of the
// package are the second ones.
class CloneOfAComputer : public SyncEngineTest
{
protected:
    void copyAfterASave()
    {
        first = package;
        second = dir.filePath(QStringLiteral("second-cloud/Library.papyrant"));
        firstHome = dir.filePath(QStringLiteral("first"));
        secondHome = dir.filePath(QStringLiteral("second"));
        Computer setup(first, firstHome);
        setup.open();
        ASSERT_TRUE(setup.sync());
        both = setup.newDocument(QStringLiteral("before the copy"))->uid();
        ASSERT_TRUE(setup.save());
        shared = setup.clientId();
        next = setup.engine->statusCopy().localIndex;
        setup.close();
        if (!sharedClientId.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(renameSharedClient());
        }
        ASSERT_TRUE(copyFolder(first, second));
        ASSERT_TRUE(cloneHome(firstHome, first, secondHome, second));
    }

    // The first home's client takes the id `sharedClientId`, its folder in the package too.
    void renameSharedClient()
    {
        const auto info = readInfoFile(infoFileURL(first));
        ASSERT_TRUE(info);
        const auto folder = localWorkspaceHash(info->workspaceId, QDir::cleanPath(first));
        ASSERT_TRUE(folder);
        const QString statusFile = firstHome + u'/' + *folder + QStringLiteral("/status-5.json");
        auto status = readSyncStatus(statusFile);
        ASSERT_TRUE(status);
        status->localClientId = sharedClientId;
        ASSERT_TRUE(writeSyncStatus(statusFile, *status));
        ASSERT_TRUE(QDir().rename(first + QStringLiteral("/transactions/") + shared,
                                  first + QStringLiteral("/transactions/") + sharedClientId));
        shared = sharedClientId;
    }

    QString sharedClientId; // set before copyAfterASave: the id the shared client has
    QString first;
    QString second;
    QString firstHome;
    QString secondHome;
    QString both;   // the document saved before the copy
    QString shared; // the client both start as
    qint64 next = 0;
};

class ClonesOnTwoCopies : public CloneOfAComputer
{
protected:
    void startBoth()
    {
        ASSERT_NO_FATAL_FAILURE(copyAfterASave());
        original = std::make_unique<Computer>(first, firstHome);
        clone = std::make_unique<Computer>(second, secondHome);
        original->open();
        clone->open();
        ASSERT_EQ(clone->clientId(), shared);
        original->record(both)->setValue(QStringLiteral("title"), QStringLiteral("the original's title"));
        fromOriginal = original->newDocument(QStringLiteral("from the original"))->uid();
        ASSERT_TRUE(original->save());
        clone->record(both)->setValue(QStringLiteral("title"), QStringLiteral("the clone's title"));
        fromClone = clone->newDocument(QStringLiteral("from the clone"))->uid();
        ASSERT_TRUE(clone->save());
    }

    // The cloud folder keeps the later package's versions in place in both.
    void meet(const QString& earlier, const QString& later)
    {
        ASSERT_TRUE(meetInTheCloud(earlier, later, transactionPath(shared, next)));
        ASSERT_TRUE(meetInTheCloud(earlier, later, markPath()));
    }

    QString markPath() const
    {
        return QStringLiteral("transactions/") + shared + QStringLiteral("/")
               + QLatin1String(SyncTransactionStore::kWriterMarkFileName);
    }

    // Each package is looked at whole for conflict copies, as it is every few minutes (the reads
    // that the time passed starts end first); then both hold every document and the same title.
    void expectBothHoldEverything(const QStringList& uids)
    {
        for (Computer* computer : {original.get(), clone.get()}) {
            computer->clock->advance(SyncConflictScan::kWholePackageInterval + std::chrono::seconds(1));
            ASSERT_TRUE(testsupport::pumpUntil([&] { return computer->engine->syncQueue().operationCount() == 0; }));
            (void)computer->sync();
            for (const QString& uid : uids)
                EXPECT_NE(computer->record(uid), nullptr) << uid.toStdString();
        }
        EXPECT_EQ(original->record(both)->title(), clone->record(both)->title());
    }

    std::unique_ptr<Computer> original;
    std::unique_ptr<Computer> clone;
    QString fromOriginal;
    QString fromClone;
};

// The clone's transaction stays in place. Whichever computer meets the other's mark next goes on
// as a client of its own and sends again what it sent as the shared client, which the other may
// have replaced.
TEST_F(ClonesOnTwoCopies, EachLeavesTheSharedClientWhenItMeetsTheOthersMarkAndNothingIsLost)
{
    ASSERT_NO_FATAL_FAILURE(startBoth());
    ASSERT_NO_FATAL_FAILURE(meet(first, second));

    // The original meets the clone's mark before it writes again.
    const QString againFromOriginal = original->newDocument(QStringLiteral("again from the original"))->uid();
    {
        testsupport::LogCapture logs;
        ASSERT_TRUE(original->save());
        EXPECT_TRUE(logs.contains(QStringLiteral("#sync Another computer writes as client ") + shared));
    }
    const QString originalClient = original->clientId();
    EXPECT_NE(originalClient, shared);
    // The clone still has to learn of the original from the copy of its mark.
    EXPECT_TRUE(QFileInfo::exists(first + u'/' + conflictCopyOf(markPath())));
    // Its first transaction again, then the new one.
    EXPECT_EQ(fileCount(first + QStringLiteral("/transactions/") + originalClient), 2);
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + originalClient));

    // The clone meets the original's mark in the conflict copy.
    const QString againFromClone = clone->newDocument(QStringLiteral("again from the clone"))->uid();
    ASSERT_TRUE(clone->save());
    const QString cloneClient = clone->clientId();
    EXPECT_NE(cloneClient, shared);
    EXPECT_NE(cloneClient, originalClient);
    ASSERT_TRUE(carry(second, first, QStringLiteral("transactions/") + cloneClient));

    expectBothHoldEverything({fromOriginal, againFromOriginal, fromClone, againFromClone});
}

// The original leaves the shared client at a save, but what it sends again under its new client
// cannot reach the package before it stops: after the start, what it sent as the shared client
// goes out again under the new client all the same, before the save that made it leave.
TEST_F(ClonesOnTwoCopies, WhatItSendsAgainAsItsNewClientStillGoesOutAfterAStop)
{
    ASSERT_NO_FATAL_FAILURE(startBoth());
    ASSERT_NO_FATAL_FAILURE(meet(first, second));
    // The new client's id begins as the shared one's (so does the shared one's folder, where
    // nothing is written after the switch).
    original->files->failOn(testsupport::FailingFileSystem::Operation::write, QStringLiteral("/transactions/")
                                                                                  + shared.left(shared.size() - 12)
                                                                                  + QStringLiteral("[^/]*/1/"));
    const QString againFromOriginal = original->newDocument(QStringLiteral("again from the original"))->uid();
    ASSERT_TRUE(original->save());
    const QString originalClient = original->clientId();
    ASSERT_NE(originalClient, shared);
    EXPECT_EQ(fileCount(first + QStringLiteral("/transactions/") + originalClient), 0);
    original->close();

    original->open();
    EXPECT_EQ(original->clientId(), originalClient);
    ASSERT_EQ(fileCount(first + QStringLiteral("/transactions/") + originalClient), 2);
    const QVariantList resent = recordsOf(first + QStringLiteral("/transactions/") + originalClient, 0);
    const QVariantList saved = recordsOf(first + QStringLiteral("/transactions/") + originalClient, 1);
    const auto holds = [](const QVariantList& records, const QString& uid) {
        return std::any_of(records.cbegin(), records.cend(), [&](const QVariant& record) {
            return record.toMap().value(QStringLiteral("_id")).toString() == uid;
        });
    };
    EXPECT_TRUE(holds(resent, fromOriginal));
    EXPECT_TRUE(holds(saved, againFromOriginal));
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + originalClient));

    (void)clone->sync();
    for (const QString& uid : {fromOriginal, againFromOriginal})
        EXPECT_NE(clone->record(uid), nullptr) << uid.toStdString();
}

// The original's transaction stays in place, and the clone, which saves nothing more, would never
// send its own again: its next read finds the original's mark and leaves the shared client first.
TEST_F(ClonesOnTwoCopies, OneThatSavesNoMoreLeavesTheSharedClientWhenItReads)
{
    ASSERT_NO_FATAL_FAILURE(startBoth());
    ASSERT_NO_FATAL_FAILURE(meet(second, first));
    const QString againFromOriginal = original->newDocument(QStringLiteral("again from the original"))->uid();
    ASSERT_TRUE(original->save());
    ASSERT_NE(original->clientId(), shared);
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + original->clientId()));

    (void)clone->sync();
    const QString cloneClient = clone->clientId();
    EXPECT_NE(cloneClient, shared);
    // Left before it read: that read took in the shared client's transaction of the original.
    EXPECT_EQ(clone->engine->statusCopy().remoteClientIndex.value(shared), next + 1);
    EXPECT_EQ(fileCount(second + QStringLiteral("/transactions/") + cloneClient), 1);
    ASSERT_TRUE(carry(second, first, QStringLiteral("transactions/") + cloneClient));

    expectBothHoldEverything({fromOriginal, againFromOriginal, fromClone});
}

// The clone starts once the original's saves after the copy have reached it, but one of them is
// still on its way (a cloud folder brings files in any order): the clone's rebuild reads past it,
// and reads it when it arrives.
TEST_F(CloneOfAComputer, ItsRebuildReadsTheOriginalsFileThatArrivesLate)
{
    ASSERT_NO_FATAL_FAILURE(copyAfterASave());
    Computer original(first, firstHome);
    original.open();
    const QString before = original.newDocument(QStringLiteral("before the late one"))->uid();
    ASSERT_TRUE(original.save());
    original.record(both)->setValue(QStringLiteral("title"), QStringLiteral("the original's title"));
    ASSERT_TRUE(original.save());
    const QString after = original.newDocument(QStringLiteral("after the late one"))->uid();
    ASSERT_TRUE(original.save());
    ASSERT_EQ(original.clientId(), shared);

    const QString late = transactionPath(shared, next + 1);
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + shared));
    ASSERT_TRUE(QFile::remove(second + u'/' + late));
    Computer clone(second, secondHome);
    clone.open();
    ASSERT_TRUE(clone.sync());
    ASSERT_NE(clone.clientId(), shared);
    EXPECT_NE(clone.record(after), nullptr);

    ASSERT_TRUE(writeFile(second + u'/' + late, readFile(first + u'/' + late)));
    (void)clone.sync();
    for (const QString& uid : {before, after})
        EXPECT_NE(clone.record(uid), nullptr) << uid.toStdString();
    EXPECT_EQ(clone.record(both)->title(), QStringLiteral("the original's title"));
}

// Both computers save one title at one version as the shared client, and neither transaction goes
// out before each has learnt of the other writer: each goes out under the computer's new client,
// and each computer records its title as written by that client, as the others read it. Both end
// with the same title.
TEST_F(CloneOfAComputer, BothAgreeOnAKeyTheySavedAtOneVersionBeforeEitherLeftTheSharedClient)
{
    ASSERT_NO_FATAL_FAILURE(copyAfterASave());
    Computer original(first, firstHome);
    Computer clone(second, secondHome);
    const QList<std::pair<Computer*, QString>> computers{{&original, first}, {&clone, second}};
    for (const auto& [computer, copy] : computers) {
        computer->open();
        ASSERT_EQ(computer->clientId(), shared);
        computer->files->failOn(testsupport::FailingFileSystem::Operation::write,
                                QStringLiteral("/transactions/") + shared + QStringLiteral("/1/"));
        computer->record(both)->setValue(QStringLiteral("title"), computer == &original
                                                                      ? QStringLiteral("the original's title")
                                                                      : QStringLiteral("the clone's title"));
        ASSERT_TRUE(computer->save());
        // Each learns of the other writer from the client folder's mark.
        ASSERT_TRUE(writeFile(copy + QStringLiteral("/transactions/") + shared + u'/'
                                  + QLatin1String(SyncTransactionStore::kWriterMarkFileName),
                              QStringLiteral("{\"next\":%1,\"session\":\"%2\"}").arg(next + 1).arg(zqUUID()).toUtf8()));
    }
    for (const auto& [computer, copy] : computers) {
        (void)computer->sync();
        ASSERT_NE(computer->clientId(), shared);
    }
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + original.clientId()));
    ASSERT_TRUE(carry(second, first, QStringLiteral("transactions/") + clone.clientId()));
    for (const auto& [computer, copy] : computers)
        (void)computer->sync();
    EXPECT_EQ(original.record(both)->title(), clone.record(both)->title());
    // And so does a computer that reads both from the package alone.
    Computer third(first, dir.filePath(QStringLiteral("third")));
    third.open();
    (void)third.sync();
    EXPECT_EQ(third.record(both)->title(), original.record(both)->title());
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

// The clone left the shared client and read its transactions on from where it began, its own
// among them; only then does the cloud folder meet the two versions of that number and keep the
// original's in place, the clone's beside it. The clone reads the number again and takes in the
// original's document, which it would otherwise see only after a rebuild.
TEST_F(CloneOfAComputer, ItReadsAgainAFileOfTheSharedClientThatTheCloudReplacedAfterItRead)
{
    ASSERT_NO_FATAL_FAILURE(copyAfterASave());
    Computer original(first, firstHome);
    Computer clone(second, secondHome);
    original.open();
    clone.open();
    const QString fromOriginal = original.newDocument(QStringLiteral("from the original"))->uid();
    ASSERT_TRUE(original.save());
    const QString fromClone = clone.newDocument(QStringLiteral("from the clone"))->uid();
    ASSERT_TRUE(clone.save());
    ASSERT_EQ(clone.clientId(), shared);

    ASSERT_TRUE(writeFile(second + QStringLiteral("/transactions/") + shared + u'/'
                              + QLatin1String(SyncTransactionStore::kWriterMarkFileName),
                          QStringLiteral("{\"next\":%1,\"session\":\"%2\"}").arg(next + 1).arg(zqUUID()).toUtf8()));
    (void)clone.sync();
    ASSERT_NE(clone.clientId(), shared);
    ASSERT_EQ(clone.engine->statusCopy().remoteClientIndex.value(shared), next + 1);
    ASSERT_EQ(clone.record(fromOriginal), nullptr);

    ASSERT_TRUE(meetInTheCloud(second, first, transactionPath(shared, next)));
    clone.clock->advance(SyncConflictScan::kWholePackageInterval + std::chrono::seconds(1));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return clone.engine->syncQueue().operationCount() == 0; }));
    (void)clone.sync();
    EXPECT_NE(clone.record(fromOriginal), nullptr);
    EXPECT_NE(clone.record(fromClone), nullptr);
    EXPECT_FALSE(clone.engine->statusCopy().missingIndexes.contains(shared));
}

// Each clone saved the same title at one version as the shared client, and the cloud folder kept
// the other computer's version of each of those numbers: no file of the shared client holds either
// title. Each title reaches the others only under the names it went out with again, so each
// computer records its own as written under its new client once it finds its number taken, and
// both end with the one title those names settle on, as a computer reading the package does. The
// shared client's id sorts before every conflict copy's client, as a title kept as the shared
// client's would then win everywhere it is held.
TEST_F(CloneOfAComputer, BothAgreeOnAKeyWhoseTwoWritesLostTheirNumbersToTheOthersVersions)
{
    sharedClientId = QStringLiteral("00000") + zqUUID().mid(5);
    ASSERT_NO_FATAL_FAILURE(copyAfterASave());
    Computer original(first, firstHome);
    Computer clone(second, secondHome);
    original.open();
    clone.open();
    ASSERT_EQ(original.clientId(), shared);
    ASSERT_EQ(clone.clientId(), shared);
    original.record(both)->setValue(QStringLiteral("title"), QStringLiteral("the original's title"));
    ASSERT_TRUE(original.save());
    const QString fromOriginal = original.newDocument(QStringLiteral("from the original"))->uid();
    ASSERT_TRUE(original.save());
    const QString fromClone = clone.newDocument(QStringLiteral("from the clone"))->uid();
    ASSERT_TRUE(clone.save());
    clone.record(both)->setValue(QStringLiteral("title"), QStringLiteral("the clone's title"));
    ASSERT_TRUE(clone.save());

    const QList<std::pair<Computer*, QString>> computers{{&original, first}, {&clone, second}};
    for (const auto& [computer, copy] : computers) {
        ASSERT_TRUE(writeFile(copy + QStringLiteral("/transactions/") + shared + u'/'
                                  + QLatin1String(SyncTransactionStore::kWriterMarkFileName),
                              QStringLiteral("{\"next\":%1,\"session\":\"%2\"}").arg(next + 2).arg(zqUUID()).toUtf8()));
        (void)computer->sync();
        ASSERT_NE(computer->clientId(), shared);
    }
    // The clone's first transaction and the original's second stay in place.
    ASSERT_TRUE(meetInTheCloud(first, second, transactionPath(shared, next)));
    ASSERT_TRUE(meetInTheCloud(second, first, transactionPath(shared, next + 1)));
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + original.clientId()));
    ASSERT_TRUE(carry(second, first, QStringLiteral("transactions/") + clone.clientId()));
    for (const auto& [computer, copy] : computers) {
        computer->clock->advance(SyncConflictScan::kWholePackageInterval + std::chrono::seconds(1));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return computer->engine->syncQueue().operationCount() == 0; }));
        (void)computer->sync();
        for (const QString& uid : {fromOriginal, fromClone})
            EXPECT_NE(computer->record(uid), nullptr) << uid.toStdString();
    }
    EXPECT_EQ(original.record(both)->title().toStdString(), clone.record(both)->title().toStdString());
    Computer third(first, dir.filePath(QStringLiteral("third")));
    third.open();
    (void)third.sync();
    EXPECT_EQ(third.record(both)->title().toStdString(), original.record(both)->title().toStdString());
}

// The cloud folder met the two versions of the shared client's transaction, but neither mark has
// come across yet: the conflict copy beside its own transaction is all each computer learns of the
// other. Each reads it, goes on as a client of its own and sends again what it sent.
TEST_F(ClonesOnTwoCopies, EachLeavesTheSharedClientWhenAConflictCopyOfItsTransactionDiffers)
{
    ASSERT_NO_FATAL_FAILURE(startBoth());
    ASSERT_TRUE(meetInTheCloud(first, second, transactionPath(shared, next)));
    for (Computer* computer : {original.get(), clone.get()}) {
        computer->clock->advance(SyncConflictScan::kWholePackageInterval + std::chrono::seconds(1));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return computer->engine->syncQueue().operationCount() == 0; }));
        (void)computer->sync();
        EXPECT_NE(computer->clientId(), shared);
    }
    ASSERT_NE(original->clientId(), clone->clientId());
    EXPECT_EQ(fileCount(first + QStringLiteral("/transactions/") + original->clientId()), 1);
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + original->clientId()));
    ASSERT_TRUE(carry(second, first, QStringLiteral("transactions/") + clone->clientId()));

    expectBothHoldEverything({fromOriginal, fromClone});
}

// A conflict copy appearing in its own client folder starts a read, as a change in another
// computer's folder does; its own publications, which change the same folders, start none. A copy
// of the mark naming another run, or a differing copy of one of its transactions, makes the
// computer go on as a client of its own at the read, without waiting for its next save.
TEST_F(CloneOfAComputer, AConflictCopyInItsOwnClientFolderStartsARead)
{
    struct Case
    {
        const char* name;
        QString relative; // of the copy, in the own client folder
        QByteArray data;
    };
    const QString session = zqUUID();
    const QList<Case> cases{
        {"the mark's", QLatin1String(SyncTransactionStore::kWriterMarkFileName),
         QStringLiteral("{\"next\":%1,\"session\":\"%2\"}").arg(next + 1).arg(session).toUtf8()},
        {"a transaction's", QStringLiteral("1/%1.dat").arg(next),
         encodeTransaction({QVariantMap{{QStringLiteral("_id"), QStringLiteral("from the other writer")},
                                        {QStringLiteral("_v"), 1},
                                        {QStringLiteral("_type"), QStringLiteral("doc")}}},
                           1)},
    };
    ASSERT_NO_FATAL_FAILURE(copyAfterASave());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = dir.filePath(QStringLiteral("home of %1").arg(QLatin1String(c.name)));
        ASSERT_TRUE(copyFolder(firstHome, home));
        Computer computer(first, home);
        computer.open();
        ASSERT_EQ(computer.clientId(), shared);
        (void)computer.newDocument(QStringLiteral("saved"));
        ASSERT_TRUE(computer.save());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return computer.engine->syncQueue().operationCount() == 0; }));
        ASSERT_EQ(computer.clientId(), shared);

        const int scheduled = computer.clock->scheduledCount();
        const int reads = computer.changeCountCleared;
        ASSERT_TRUE(
            writeFile(first + QStringLiteral("/transactions/") + shared + u'/' + conflictCopyOf(c.relative), c.data));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return computer.clock->scheduledCount() > scheduled; }));
        computer.clock->advance(std::chrono::milliseconds(500));
        EXPECT_TRUE(testsupport::pumpUntil([&] { return computer.changeCountCleared > reads; }));
        EXPECT_TRUE(testsupport::pumpUntil([&] { return computer.clientId() != shared; }));
        computer.close();
        // The next case starts from the shared client again.
        ASSERT_TRUE(QDir(first + QStringLiteral("/transactions/") + shared).removeRecursively());
        ASSERT_TRUE(copyFolder(second + QStringLiteral("/transactions/") + shared,
                               first + QStringLiteral("/transactions/") + shared));
    }
}

// Both clones store a document's file as the shared client before either has seen the other's: the
// same number, two contents of one size. The cloud folder keeps the clone's file in place and the
// original's beside it as a conflict copy. The original, whose file lost its place, stores its bytes
// again under its own client and points its document there; the clone, whose file stayed, does
// nothing. Every computer then opens each document's own bytes, and no file is gone.
TEST_F(CloneOfAComputer, EachDocumentOpensItsOwnFileAfterBothStoredOneAssetNumber)
{
    ASSERT_NO_FATAL_FAILURE(copyAfterASave());
    Computer original(first, firstHome);
    Computer clone(second, secondHome);
    const QByteArray originalsScan = "%PDF-1.4 the original's scan";
    const QByteArray clonesScan = "%PDF-1.4 the clone's 2 scans";
    ASSERT_EQ(originalsScan.size(), clonesScan.size());
    const QList<std::pair<Computer*, QString>> computers{{&original, first}, {&clone, second}};
    QString fromOriginal;
    QString fromClone;
    for (const auto& [computer, copy] : computers) {
        computer->open();
        ASSERT_EQ(computer->clientId(), shared);
        computer->files->failOn(testsupport::FailingFileSystem::Operation::write,
                                QStringLiteral("/transactions/") + shared + QStringLiteral("/1/"));
        const bool isOriginal = computer == &original;
        (isOriginal ? fromOriginal : fromClone) = newDocumentWithFile(
            *computer, isOriginal ? QStringLiteral("from the original") : QStringLiteral("from the clone"),
            isOriginal ? originalsScan : clonesScan);
        ASSERT_TRUE(computer->save());
        ASSERT_TRUE(writeFile(copy + QStringLiteral("/transactions/") + shared + u'/'
                                  + QLatin1String(SyncTransactionStore::kWriterMarkFileName),
                              QStringLiteral("{\"next\":%1,\"session\":\"%2\"}").arg(next + 1).arg(zqUUID()).toUtf8()));
        (void)computer->sync();
        ASSERT_NE(computer->clientId(), shared);
    }
    const QString asset = QStringLiteral("assets/") + shared + QStringLiteral("/1/1.dat");
    ASSERT_EQ(readFile(first + u'/' + asset), originalsScan);
    ASSERT_EQ(readFile(second + u'/' + asset), clonesScan);
    ASSERT_TRUE(meetInTheCloud(first, second, asset));
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + original.clientId()));
    ASSERT_TRUE(carry(second, first, QStringLiteral("transactions/") + clone.clientId()));

    const QString before = original.record<DocumentSchema>(fromOriginal)->zqAsset();
    {
        testsupport::LogCapture logs;
        for (const auto& [computer, copy] : computers) {
            computer->clock->advance(SyncConflictScan::kWholePackageInterval + std::chrono::seconds(1));
            ASSERT_TRUE(testsupport::pumpUntil([&] { return computer->engine->syncQueue().operationCount() == 0; }));
            (void)computer->sync();
        }
        // The original points its document to the new file on the main thread, and saves.
        EXPECT_TRUE(
            testsupport::pumpUntil([&] { return original.record<DocumentSchema>(fromOriginal)->zqAsset() != before; }));
        original.settle();
        EXPECT_TRUE(logs.contains(QStringLiteral("#sync Asset 1 of client ") + shared));
    }
    // Only the original stored anything again.
    EXPECT_FALSE(QFileInfo::exists(second + QStringLiteral("/assets/") + clone.clientId()));
    ASSERT_TRUE(carry(first, second, QStringLiteral("assets/") + original.clientId()));
    ASSERT_TRUE(carry(first, second, QStringLiteral("transactions/") + original.clientId()));
    (void)clone.sync();
    (void)original.sync();

    Computer third(first, dir.filePath(QStringLiteral("third")));
    third.open();
    (void)third.sync();
    const QList<std::pair<const Computer*, QString>> readers{{&original, first}, {&clone, second}, {&third, first}};
    for (const auto& [computer, copy] : readers) {
        EXPECT_EQ(fileOf(*computer, copy, fromOriginal), originalsScan) << copy.toStdString();
        EXPECT_EQ(fileOf(*computer, copy, fromClone), clonesScan) << copy.toStdString();
    }
    for (const QString& copy : {first, second}) {
        EXPECT_EQ(readFile(copy + u'/' + asset), clonesScan);
        EXPECT_EQ(readFile(copy + u'/' + conflictCopyOf(asset)), originalsScan);
    }
}
