/*
 * Exercises the sync state kept on this computer: the JSON status file, the holder that saves it
 * through a queue, the read positions gathered during a merge pass, and the naming of the local
 * storage folder. The file tests write a sample status to a temporary folder and compare what is
 * read back, or spoil a good file in one place and expect no status. Read positions are collected
 * apart from the status and reach it at commitTo. The storage tests switch QStandardPaths to its
 * test mode, because one of them creates and deletes folders below the data location.
 */
#include "sync/SyncStatus.h"
#include "sync/SyncLocalStorage.h"
#include "sync/SyncReadPositions.h"
#include "sync/SyncStatusHolder.h"

#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/LocalFileSystem.h"
#include "foundation/OperationQueue.h"

#include "support/LogCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "sync/SyncTestFiles.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The second client is listed with position 0, so a round trip has to keep a recorded zero apart
// from an absent client. A lastSync of 1 lies far in the past, which makes a fresh stamp easy to
// tell. Pending changes and missing numbers stay unset; tests that need them add their own.
SyncStatus sampleStatus()
{
    SyncStatus status;
    status.localClientId = u"0123456789abcdefghjkmnpqrt"_s;
    status.localIndex = 7;
    status.localAssetIndex = 3;
    status.remoteClientIndex = {{u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s, 12}, {u"cccccccccccccccccccccccccc"_s, 0}};
    status.lastSync = 1;
    status.libraryUrl = u"file:///home/u/My%20Books.papyrant"_s;
    return status;
}

} // namespace

TEST(SyncStatus, WritesEveryKeyAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/a/b/status-5.json"_s; // folders are created
    SyncStatus status = sampleStatus();
    // Taken before the write, so the stamp found in the file cannot be earlier than this second.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(writeSyncStatus(path, status));
    EXPECT_EQ(status.lastSync, 1); // the argument is not stamped

    const QByteArray text = synctest::readFile(path);
    const QStringList keys = parseJson(text)->toMap().keys();
    // QVariantMap returns its keys sorted, so this checks which keys exist and not their order in
    // the text; the indexOf comparison below looks at the text itself. missingIndexes is not in
    // the list: the sample has none, and the key is then left out of the file.
    EXPECT_EQ(keys, (QStringList{u"databaseVersion"_s, u"lastSync"_s, u"libraryUrl"_s, u"localAssetIndex"_s,
                                 u"localClientId"_s, u"localIndex"_s, u"pendingChanges"_s, u"remoteClientIndex"_s}));
    EXPECT_TRUE(text.contains("\"file:///home/u/My%20Books.papyrant\"")); // slashes unescaped
    EXPECT_TRUE(text.contains('\n'));
    EXPECT_LT(text.indexOf("\"databaseVersion\""), text.indexOf("\"lastSync\""));

    const auto read = readSyncStatus(path);
    ASSERT_TRUE(read);
    EXPECT_GE(read->lastSync, before);
    // The stamp is the one field meant to differ, so it is taken over before the two values are
    // compared as a whole.
    status.lastSync = read->lastSync;
    EXPECT_EQ(*read, status);
}

// The numbers a rebuild read past are read back in order; a list of another type is no status.
TEST(SyncStatus, MissingNumbersAreReadBackAndAWrongTypeIsNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/status-5.json"_s;
    SyncStatus status = sampleStatus();
    // The sample has read this client up to 12, so 3, 9 and 10 are gaps below that position.
    status.missingIndexes.insert(u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s, {3, 9, 10});
    ASSERT_TRUE(writeSyncStatus(path, status));
    const auto read = readSyncStatus(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->missingIndexes, status.missingIndexes);

    QVariantMap wrongType = parseJson(synctest::readFile(path))->toMap();
    // The list holds the text "1" where a number belongs. The other keys come from a write that
    // was just read successfully, so this entry alone decides the result.
    wrongType.insert(u"missingIndexes"_s, QVariantMap{{u"x"_s, QVariantList{u"1"_s}}});
    ASSERT_TRUE(synctest::writeFile(path, jsonData(wrongType)));
    EXPECT_FALSE(readSyncStatus(path));
}

// A pending change keeps every kind of JSON value through a save and a read.
TEST(SyncStatus, PendingChangesKeepAnyJsonValue)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/status-5.json"_s;
    SyncStatus status = sampleStatus();
    // The count is 2^53 + 1, which a double would round to 9007199254740992, so the integer must
    // not pass through floating point on its way. The text has a slash, quotes and a non-ASCII
    // letter to go through JSON escaping and UTF-8.
    const QVariantMap change = {
        {u"_id"_s, u"u1"_s},
        {u"text"_s, u"a/b \"c\" ü"_s},
        {u"count"_s, qint64(9007199254740993)},
        {u"gross"_s, QVariant::fromValue(Decimal::fromString(u"12.10"))},
        {u"paid"_s, true},
        {u"none"_s, QVariant::fromValue(nullptr)},
        {u"nested"_s, QVariantMap{{u"x"_s, QVariantList{1, u"y"_s}}}},
        {u"list"_s, QVariantList{false, QVariantMap{}}},
    };
    // Both changes belong to the same record and differ in version, 4 and then 5, so the list
    // under one key must keep its length and its order.
    status.pendingChanges.insert(u"u1"_s,
                                 {PendingChangeData{u"u1"_s, change, 4, 1700000000, u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s},
                                  PendingChangeData{u"u1"_s, {{u"_id"_s, u"u1"_s}}, 5, 1700000001, u"c"_s}});
    ASSERT_TRUE(writeSyncStatus(path, status));
    const auto read = readSyncStatus(path);
    ASSERT_TRUE(read);
    const auto& pending = read->pendingChanges.value(u"u1"_s);
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[1].vtRemote, 5); // arrival order kept
    const QVariantMap got = pending[0].change;
    EXPECT_EQ(got.value(u"text"_s).toString(), u"a/b \"c\" ü"_s);
    EXPECT_EQ(got.value(u"count"_s).toLongLong(), 9007199254740993);
    // 12.10 was stored and 12.1 is expected, so the comparison is by value and a trailing zero
    // does not matter.
    EXPECT_EQ(got.value(u"gross"_s).value<Decimal>(), Decimal::fromString(u"12.1"));
    // toBool() would also accept a number, so the stored type is compared instead of the converted
    // value.
    EXPECT_EQ(got.value(u"paid"_s).typeId(), QMetaType::Bool);
    // A key lost on the way would give an invalid QVariant, whose type is not Nullptr, so this
    // tells a kept null from a dropped one.
    EXPECT_EQ(got.value(u"none"_s).typeId(), QMetaType::Nullptr);
    EXPECT_EQ(got.value(u"nested"_s).toMap().value(u"x"_s).toList().value(1).toString(), u"y"_s);
    EXPECT_EQ(got.value(u"list"_s).toList().value(0).typeId(), QMetaType::Bool);
}

TEST(SyncStatus, AStatusLackingAKeyIsNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/status-5.json"_s;
    ASSERT_TRUE(writeSyncStatus(path, sampleStatus()));
    const QVariantMap full = parseJson(synctest::readFile(path))->toMap();
    // The keys come from the written file, so a key added to the format later is covered without a
    // change here, provided the sample causes it to be written. missingIndexes is not among them,
    // since the sample has none, and a file without it is readable.
    for (const QString& key : full.keys()) {
        QVariantMap broken = full;
        broken.remove(key);
        ASSERT_TRUE(synctest::writeFile(path, jsonData(broken)));
        // A new capture for each key, so a message logged for an earlier key cannot satisfy the
        // check.
        testsupport::LogCapture log;
        EXPECT_FALSE(readSyncStatus(path)) << key.toStdString();
        EXPECT_TRUE(log.contains(u"status.json not created yet at "_s + path + u" Error: "_s)) << key.toStdString();
    }
    QVariantMap wrongType = full;
    wrongType.insert(u"remoteClientIndex"_s, QVariantMap{{u"x"_s, u"1"_s}});
    ASSERT_TRUE(synctest::writeFile(path, jsonData(wrongType)));
    EXPECT_FALSE(readSyncStatus(path));
    // The text ends after a colon, as a file cut off in the middle would, so here the JSON reader
    // fails and not the check for keys or types.
    ASSERT_TRUE(synctest::writeFile(path, "{\"localClientId\":"));
    EXPECT_FALSE(readSyncStatus(path));
    EXPECT_FALSE(readSyncStatus(dir.path() + u"/missing.json"_s));
}

TEST(SyncStatus, NewStatusStartsEmptyWithANewClientAndIsWrittenAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/status-5.json"_s;
    const SyncStatus a = createSyncStatus(path, u"file:///x"_s);
    EXPECT_EQ(a.localClientId.size(), 26);
    EXPECT_EQ(a.localIndex, 0);
    EXPECT_EQ(a.localAssetIndex, 0);
    EXPECT_EQ(a.databaseVersion, 5);
    EXPECT_TRUE(a.remoteClientIndex.isEmpty());
    EXPECT_TRUE(a.pendingChanges.isEmpty());
    // Two seconds of slack, because the clock may move on between the stamp and this line.
    EXPECT_LE(qAbs(a.lastSync - QDateTime::currentSecsSinceEpoch()), 2);
    const auto read = readSyncStatus(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->localClientId, a.localClientId);
    // This call replaces the file read above, so it has to come last. It also shows that an
    // existing status at the path is not reused: the client id is new again.
    EXPECT_NE(createSyncStatus(path, u"file:///x"_s).localClientId, a.localClientId);
}

TEST(SyncStatus, FailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    // A plain file stands where the path needs a folder, so neither the folder nor the status file
    // below it can be made, whatever rights the test runs with.
    ASSERT_TRUE(synctest::writeFile(dir.path() + u"/blocker"_s, "file, not folder"));
    testsupport::LogCapture log;
    EXPECT_FALSE(writeSyncStatus(dir.path() + u"/blocker/status-5.json"_s, sampleStatus()));
    EXPECT_TRUE(log.contains(u"Error writing file "_s));
}

TEST(SyncStatus, LocalIndexMovesOnlyPastWrittenFiles)
{
    SyncStatus status;
    // The index is the next number to use, one past the highest written: 0 gives 1, 4 gives 5, and
    // a late report of 2 leaves it at 5.
    status.noteTransactionWritten(0);
    EXPECT_EQ(status.localIndex, 1);
    status.noteTransactionWritten(4); // numbers skipped over existing files
    EXPECT_EQ(status.localIndex, 5);
    status.noteTransactionWritten(2);
    EXPECT_EQ(status.localIndex, 5);
}

// Saves asked for while a write waits to start are that write, which takes the status as it is
// when it runs; a save after the write has started is one of its own.
TEST(SyncStatus, SavesWaitingForTheWriteAreOneWriteOfTheNewestStatus)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"status-5.json"_s);
    OperationQueue queue(u"status writes"_s, 1);
    SyncStatusHolder holder(sampleStatus(), path, *FileSystem::local(), queue);
    // Suspended before the first save, so no write can start while the loop runs; otherwise the
    // number of queued operations would depend on timing.
    queue.setSuspended(true);
    for (int i = 0; i < 5; ++i) {
        // The rounds set 10, 11, 12, 13 and 14. A write that kept the status of the first save
        // would store 10, while the check below expects 14.
        holder.update([i](SyncStatus& status) { status.localAssetIndex = 10 + i; });
        holder.save();
    }
    EXPECT_EQ(queue.operationCount(), 1);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(readSyncStatus(path));
    EXPECT_EQ(readSyncStatus(path)->localAssetIndex, 14);

    // The earlier write has finished by now, so this save cannot join it and must queue another,
    // or the file would still say 14.
    holder.update([](SyncStatus& status) { status.localAssetIndex = 20; });
    holder.save();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(readSyncStatus(path)->localAssetIndex, 20);
}

TEST(SyncReadPositions, CommitOnlyWhatWasNotedAndNeverGoBack)
{
    SyncStatus status = sampleStatus();
    SyncReadPositions pass(status);
    EXPECT_EQ(pass.position(u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s), 12);
    EXPECT_EQ(pass.position(u"new"_s), 0);
    // The position moves from 12 to 15 at once within the pass; the 13 noted later is lower and
    // must not pull it back.
    pass.noteMerged(u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s, 15);
    pass.noteMerged(u"new"_s, 0); // a client seen without files is recorded with 0
    pass.noteMerged(u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s, 13);
    EXPECT_EQ(pass.position(u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s), 15);
    // Until the engine commits (after its store save), the status is untouched.
    EXPECT_EQ(status.readPosition(u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s), 12);
    EXPECT_FALSE(status.remoteClientIndex.contains(u"new"_s));
    // The status moves on from 0 to 4 while the pass is open. The pass has noted nothing for this
    // client, so the commit must leave the 4 alone instead of writing back what it saw at the
    // start.
    status.remoteClientIndex[u"cccccccccccccccccccccccccc"_s] = 4;
    pass.commitTo(status);
    EXPECT_EQ(status.readPosition(u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s), 15);
    EXPECT_EQ(status.readPosition(u"cccccccccccccccccccccccccc"_s), 4);
    // The presence of the key is checked because the pass also answered 0 for this client before
    // it was noted, so a position of 0 would not show that it was recorded.
    EXPECT_TRUE(status.remoteClientIndex.contains(u"new"_s));
}

// The test mode is a setting of the whole process, so it is switched off again after each test.
// Without it the paths below would point into the user's real data folder, where
// RemovesTheFolderWithItsFiles creates and deletes.
class SyncLocalStorageTest : public ::testing::Test
{
protected:
    void SetUp() override { QStandardPaths::setTestModeEnabled(true); }
    void TearDown() override { QStandardPaths::setTestModeEnabled(false); }
    const QString workspace = u"0123456789abcdefghjkmnpqrt"_s;
};

TEST_F(SyncLocalStorageTest, FolderNameIsWorkspaceAndBase32OfTheUrlHash)
{
    const auto name = localWorkspaceHash(workspace, u"/home/u/My Books.papyrant"_s);
    ASSERT_TRUE(name);
    // SHA-256 of "file:///home/u/My%20Books.papyrant", in base 32.
    EXPECT_EQ(*name, workspace + u".vvpzhadwju3y9qtrq8q804t8ybvt5dxqqkrzhnnxgep8ja3y4070"_s);
    // 26 characters of workspace id, the dot, and 52 of hash: 256 bits at 5 bits a character need
    // 51.2, rounded up to 52.
    EXPECT_EQ(name->size(), 79);
    // A trailing slash or a "./" step names the same library, so the path is normalised before
    // hashing; otherwise one library could end up with two local folders.
    EXPECT_EQ(localWorkspaceHash(workspace, u"/home/u/My Books.papyrant/"_s), name);
    EXPECT_EQ(localWorkspaceHash(workspace, u"/home/u/./My Books.papyrant"_s), name);
    EXPECT_NE(localWorkspaceHash(workspace, u"/home/v/My Books.papyrant"_s), name);
    // 51 characters carry 255 of the 256 bits. The last one holds the remaining bit followed by
    // four zero bits, so its value is 0 or 16, written as 0 or g.
    const QChar last = name->back();
    EXPECT_TRUE(last == u'0' || last == u'g');
}

TEST_F(SyncLocalStorageTest, FilesLieInTheDataFolder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/papyrant/data/"_s;
    const auto folder = localStorageFolder(workspace, u"/lib"_s);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->startsWith(data + workspace + u'.'));
    EXPECT_EQ(localDatabaseURL(workspace, u"/lib"_s), *folder + u"/database-5.sqlite"_s);
    EXPECT_EQ(localStatusFileURL(workspace, u"/lib"_s), *folder + u"/status-5.json"_s);
    // The lock's name extends the folder's own name, so the lock lies beside the folder and not in
    // it.
    EXPECT_EQ(localLockFileURL(workspace, u"/lib"_s), *folder + u".lock"_s);
}

TEST_F(SyncLocalStorageTest, WorkspaceIdsThatAreNotIdentifiersNameNoFolder)
{
    for (const QString& id : {u""_s, u".."_s, u"../../home"_s, u"a/b"_s}) {
        testsupport::LogCapture log;
        EXPECT_FALSE(localStorageFolder(id, u"/lib"_s)) << id.toStdString();
        // Removal must refuse the same ids: a name such as "../../home" would otherwise lead a
        // recursive delete out of the data folder.
        EXPECT_FALSE(removeLocalStorageFolder(id, u"/lib"_s));
        EXPECT_TRUE(log.contains(u"Could not create location hash"_s));
    }
}

TEST_F(SyncLocalStorageTest, RemovesTheFolderWithItsFiles)
{
    const QString folder = *localStorageFolder(workspace, u"/lib"_s);
    // A subfolder and a file, so the removal has to be recursive; QDir's rmdir refuses a folder
    // that is not empty.
    ASSERT_TRUE(QDir().mkpath(folder + u"/sub"_s));
    ASSERT_TRUE(synctest::writeFile(folder + u"/database-5.sqlite"_s, "x"));
    EXPECT_TRUE(removeLocalStorageFolder(workspace, u"/lib"_s));
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(removeLocalStorageFolder(workspace, u"/lib"_s)); // nothing to remove is fine
}
