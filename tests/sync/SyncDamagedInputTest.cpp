/*
 * Lays hand-made transaction and identity files into a package and checks what a sync engine
 * merges from them, what it reports as damaged and how far it reads. Opening a computer already
 * runs a pass, so files meant for that first read have to be written before makeComputer(), and
 * later ones need a sync() call. What was merged shows in the records. The engine's status copy
 * holds, per client, the next index to read and the indexes still missing below it, so a blocked
 * client keeps its position while a skipped file moves it on. Removing a computer's data folder
 * makes its next opening a fresh build, while reopening without that is a restart.
 */
#include "SyncEngineFixture.h"

#include "sync/SyncChecksum.h"
#include "sync/SyncLocalStorage.h"

#include "foundation/DateUtils.h"
#include "foundation/DistributedFile.h"

#include "support/LogCapture.h"

#include "foundation/XLogThrowException.h"

#include <QFile>

using namespace synctest;

namespace {

// Client id that owns most of the files written here. The opened computer works under an id of its
// own, so it reads this folder as the work of another computer.
const QString kForeign = QStringLiteral("ffffffffffffffffffffffffff");

// Builds the smallest change to a document: an id, a version, the type and one field. Tests insert
// further keys into the returned map before they encode it. The version decides whether the change
// wins over what the record already holds.
QVariantMap docChange(const QString& uid, qint64 version, const QString& title)
{
    return {{QStringLiteral("_id"), uid},
            {QStringLiteral("_v"), version},
            {QStringLiteral("_type"), QStringLiteral("doc")},
            {QStringLiteral("title"), title}};
}

// A file whose header is right for its body, whatever the body holds.
QByteArray fileWithBody(const QByteArray& body)
{
    // Size and checksum are taken from the body itself, so both checks pass and a reader gets as
    // far as decoding the lines. That makes it possible to test bodies that encodeTransaction()
    // would not produce.
    const SyncTransactionHeader header{kSyncTransactionVersion, syncChecksumText(body), 10, body.size()};
    // The line break ends the header and belongs to neither part: the size in the header counts
    // the body alone.
    return encodeTransactionHeader(header) + '\n' + body;
}

} // namespace

class SyncDamagedInputTest : public SyncEngineTest
{
protected:
    // Path of the client's file with this index: 3 gives "/1/3.dat" below the client's folder. The
    // subfolder is fixed at 1, which fits the small indexes used with it; the test with a huge
    // index asks zqDistributedFileURL() instead.
    QString foreignFile(qint64 index) const
    {
        return package + QStringLiteral("/transactions/") + kForeign + QStringLiteral("/1/") + QString::number(index)
               + QStringLiteral(".dat");
    }
};

// File 1 is damaged in another way each round, between the intact files 0 and 2. The client has to
// stop at 1, since going on to file 2 would move the position past changes that were not read yet.
TEST_F(SyncDamagedInputTest, DamagedFileIsReportedStopsItsClientAndIsReadOnceRepaired)
{
    using Reason = SyncDamagedFile::Reason;
    const QByteArray good = encodeTransaction({docChange(QStringLiteral("doc1"), 1, QStringLiteral("one"))}, 10);
    const QByteArray second = encodeTransaction({docChange(QStringLiteral("doc2"), 1, QStringLiteral("two"))}, 11);
    QByteArray badChecksum = second;
    // Swaps one character for another that surely differs, 'b' if it was 'a' and otherwise 'a'.
    // The length stays the same, so the size check passes and only the checksum can tell.
    badChecksum[badChecksum.size() - 3] = badChecksum.at(badChecksum.size() - 3) == 'a' ? 'b' : 'a';
    // The body without its header line, to be put behind a broken header or extended by a broken
    // line.
    const QByteArray secondBody = second.mid(second.indexOf('\n') + 1);
    // Each reason is that of the first check to fail. The truncated file has a wrong checksum too
    // but counts as sizeMismatch, because the size is compared first; a header without a line
    // break after it is a badHeader, not a body of the wrong size.
    const struct
    {
        const char* name;
        QByteArray bytes;
        Reason reason;
    } damages[] = {
        {"truncated", second.left(second.size() - 5), Reason::sizeMismatch},
        {"wrong checksum", badChecksum, Reason::checksumMismatch},
        {"empty", QByteArray(), Reason::empty},
        {"header only", second.left(second.indexOf('\n')), Reason::badHeader},
        {"header not JSON", "{c:1}\n" + secondBody, Reason::badHeader},
        {"line not JSON", fileWithBody(secondBody + "\n{\"_id\":"), Reason::undecodableLine},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Both the package's transactions and b's own data go, so that each round is a fresh
        // build. With its data kept, b would still hold the records and the position of the round
        // before.
        QDir(package + QStringLiteral("/transactions")).removeRecursively();
        QDir(dir.filePath(QStringLiteral("b"))).removeRecursively();
        ASSERT_TRUE(writeFile(foreignFile(0), good));
        ASSERT_TRUE(writeFile(foreignFile(1), damage.bytes));
        ASSERT_TRUE(writeFile(foreignFile(2),
                              encodeTransaction({docChange(QStringLiteral("doc3"), 1, QStringLiteral("three"))}, 12)));
        auto b = makeComputer(QStringLiteral("b"));
        ASSERT_TRUE(b->sync());
        EXPECT_NE(b->record(QStringLiteral("doc1")), nullptr);
        EXPECT_EQ(b->record(QStringLiteral("doc2")), nullptr);
        EXPECT_EQ(b->record(QStringLiteral("doc3")), nullptr); // waits behind the damaged file
        // File 0 was read and file 1 was not, so 1 is the next index to read and the following
        // pass starts there again.
        EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(kForeign), 1);
        // Every pass meets it again.
        const QList<SyncDamagedFile> expected{{kForeign, 1, foreignFile(1), damage.reason}};
        EXPECT_EQ(b->damagedFiles, expected);

        ASSERT_TRUE(writeFile(foreignFile(1), second));
        ASSERT_TRUE(b->sync());
        // The list holds the findings of the latest pass only, so it is empty once file 1 reads
        // well. The same pass then goes on to file 2 and ends at position 3.
        EXPECT_TRUE(b->damagedFiles.isEmpty());
        EXPECT_NE(b->record(QStringLiteral("doc2")), nullptr);
        EXPECT_NE(b->record(QStringLiteral("doc3")), nullptr);
        EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(kForeign), 3);
        // Closed before the next round deletes the data folder it works in.
        b->close();
    }
}

// The array {1, 2} is valid JSON but no record, and the header matches the body. Unlike a line
// that cannot be decoded, this does not hold the client up: the position moves to 2, and the next
// pass has nothing to report because it does not read file 0 again.
TEST_F(SyncDamagedInputTest, FileWithLinesThatAreNotRecordsIsReportedAndPassed)
{
    ASSERT_TRUE(writeFile(
        foreignFile(0),
        encodeTransaction({docChange(QStringLiteral("doc1"), 1, QStringLiteral("one")), QVariantList{1, 2}}, 10)));
    ASSERT_TRUE(writeFile(foreignFile(1),
                          encodeTransaction({docChange(QStringLiteral("doc2"), 1, QStringLiteral("two"))}, 11)));
    auto b = makeComputer(QStringLiteral("b"));
    const QList<SyncDamagedFile> expected{{kForeign, 0, foreignFile(0), SyncDamagedFile::Reason::notAllRecords}};
    EXPECT_EQ(b->damagedFiles, expected);
    EXPECT_EQ(b->record(QStringLiteral("doc1")), nullptr); // none of its records is applied
    EXPECT_NE(b->record(QStringLiteral("doc2")), nullptr);
    EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(kForeign), 2);
    ASSERT_TRUE(b->sync());
    EXPECT_TRUE(b->damagedFiles.isEmpty());
}

TEST_F(SyncDamagedInputTest, JunkEntriesAreNeitherReadNorRecorded)
{
    ASSERT_TRUE(writeFile(foreignFile(0),
                          encodeTransaction({docChange(QStringLiteral("doc1"), 1, QStringLiteral("one"))}, 10)));
    const QString transactions = package + QStringLiteral("/transactions");
    ASSERT_TRUE(writeFile(transactions + QStringLiteral("/readme.txt"), "junk"));
    // The file is well formed and lies where a client's first file would, so only the folder's
    // name can keep it from being read.
    ASSERT_TRUE(writeFile(transactions + QStringLiteral("/..x/1/0.dat"),
                          encodeTransaction({docChange(QStringLiteral("evil"), 1, QStringLiteral("no"))}, 10)));
    ASSERT_TRUE(writeFile(transactions + QStringLiteral("/") + kForeign + QStringLiteral("/notes.txt"), "junk"));
    // A client folder that leads out of the package.
    QTemporaryDir outside;
    ASSERT_TRUE(writeFile(outside.filePath(QStringLiteral("1/0.dat")),
                          encodeTransaction({docChange(QStringLiteral("outside"), 1, QStringLiteral("no"))}, 10)));
    // The link is named in the style of a client id and leads to a well-formed file, so only its
    // target outside the package rules it out.
    ASSERT_TRUE(QFile::link(outside.path(), transactions + QStringLiteral("/gggggggggggggggggggggggggg")));

    auto b = makeComputer(QStringLiteral("b"));
    EXPECT_NE(b->record(QStringLiteral("doc1")), nullptr);
    EXPECT_EQ(b->record(QStringLiteral("evil")), nullptr);
    EXPECT_EQ(b->record(QStringLiteral("outside")), nullptr);
    const auto positions = b->engine->statusCopy().remoteClientIndex;
    // Junk must not leave a position behind either, or it would stay in the status as a client.
    EXPECT_EQ(positions.keys(), QStringList{kForeign});
}

TEST_F(SyncDamagedInputTest, FreshBuildSkipsOnlyGapsBelowAnExistingFile)
{
    // Files 0, 1 and 3 and two stray files: the rebuild reads 0, 1 and 3 and goes on at 4, never
    // past files that do not exist yet.
    for (qint64 index : {0, 1, 3})
        ASSERT_TRUE(
            writeFile(foreignFile(index),
                      encodeTransaction({docChange(QStringLiteral("doc%1").arg(index), 1, QStringLiteral("t"))}, 10)));
    // The name starts like that of file 0 but does not end in ".dat", so it counts neither as a
    // transaction nor as a sign that a higher index exists.
    ASSERT_TRUE(writeFile(foreignFile(0) + QStringLiteral(".sync-conflict-20240101-120000-ABCDEFG"), "x"));
    ASSERT_TRUE(writeFile(package + QStringLiteral("/transactions/") + kForeign + QStringLiteral("/stray.txt"), "x"));
    testsupport::LogCapture logs;
    auto b = makeComputer(QStringLiteral("b"));
    EXPECT_NE(b->record(QStringLiteral("doc3")), nullptr);
    // Index 2 is passed over because file 3 proves that the client got further. Nothing lies above
    // 3, so 4 is where the reading waits.
    EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(kForeign), 4);
    EXPECT_EQ(logs.count(QStringLiteral("Skipping missing file at index 2")), 1);

    // Outside a fresh build a gap waits.
    ASSERT_TRUE(
        writeFile(foreignFile(5), encodeTransaction({docChange(QStringLiteral("doc5"), 1, QStringLiteral("t"))}, 10)));
    // The position is 4 and file 5 alone does not move it. Once file 4 is there, one pass reads
    // both.
    ASSERT_TRUE(b->sync());
    EXPECT_EQ(b->record(QStringLiteral("doc5")), nullptr);
    ASSERT_TRUE(
        writeFile(foreignFile(4), encodeTransaction({docChange(QStringLiteral("doc4"), 1, QStringLiteral("t"))}, 10)));
    ASSERT_TRUE(b->sync());
    EXPECT_NE(b->record(QStringLiteral("doc5")), nullptr);
}

// A cloud folder brings a client's files in any order: the file a rebuild found missing below one
// that was there may be on its way. It is read once it arrives, also after a restart, and only once.
TEST_F(SyncDamagedInputTest, AFileAFreshBuildFoundMissingIsReadWhenItArrives)
{
    for (qint64 index : {0, 3})
        ASSERT_TRUE(
            writeFile(foreignFile(index),
                      encodeTransaction({docChange(QStringLiteral("doc%1").arg(index), 1, QStringLiteral("t"))}, 10)));
    auto b = makeComputer(QStringLiteral("b"));
    // Files 0 and 3 exist, so the indexes between them are noted while the position goes on to 4.
    EXPECT_EQ(b->engine->statusCopy().missingIndexes.value(kForeign), (QList<qint64>{1, 2}));

    // The higher of the two missing files comes first, which shows that late files need not arrive
    // in order.
    ASSERT_TRUE(
        writeFile(foreignFile(2), encodeTransaction({docChange(QStringLiteral("doc2"), 1, QStringLiteral("t"))}, 10)));
    ASSERT_TRUE(b->sync());
    EXPECT_NE(b->record(QStringLiteral("doc2")), nullptr);
    EXPECT_EQ(b->engine->statusCopy().missingIndexes.value(kForeign), QList<qint64>{1});

    // The number still missing is remembered across a restart.
    b->close();
    // The same name means the same data folder, so this is a restart and not a rebuild. It opens
    // before file 1 is written, which leaves that file to the sync() whose log is captured.
    b = makeComputer(QStringLiteral("b"));
    ASSERT_TRUE(
        writeFile(foreignFile(1), encodeTransaction({docChange(QStringLiteral("doc1"), 1, QStringLiteral("t"))}, 10)));
    testsupport::LogCapture logs;
    ASSERT_TRUE(b->sync());
    EXPECT_NE(b->record(QStringLiteral("doc1")), nullptr);
    EXPECT_TRUE(b->engine->statusCopy().missingIndexes.isEmpty());
    // A late file is read on the side: it leaves the list of missing indexes, and the position
    // stays where it was.
    EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(kForeign), 4);
    (void)b->sync();
    // Counted after one more pass, so that a second reading of the file would make it 2.
    EXPECT_EQ(logs.count(QStringLiteral("which an earlier read found missing")), 1);
}

// A folder made to hold a vast gap: the rebuild remembers only the highest numbers below the file
// it read past.
TEST_F(SyncDamagedInputTest, AFreshBuildRemembersOnlyTheHighestMissingNumbers)
{
    const qint64 far = 1000000000;
    ASSERT_TRUE(
        writeFile(foreignFile(0), encodeTransaction({docChange(QStringLiteral("doc0"), 1, QStringLiteral("t"))}, 10)));
    ASSERT_TRUE(writeFile(
        zqDistributedFileURL(package + QStringLiteral("/transactions/") + kForeign, far, true, QStringLiteral(".dat")),
        encodeTransaction({docChange(QStringLiteral("far"), 1, QStringLiteral("t"))}, 10)));
    auto b = makeComputer(QStringLiteral("b"));
    EXPECT_NE(b->record(QStringLiteral("far")), nullptr);
    const QList<qint64> missing = b->engine->statusCopy().missingIndexes.value(kForeign);
    // Indexes 1 to 999999999 are missing here. The 1000 kept are 999999000 to 999999999, in
    // ascending order, so the size of a gap does not decide the size of the stored status.
    ASSERT_EQ(missing.size(), 1000);
    EXPECT_EQ(missing.first(), far - 1000);
    EXPECT_EQ(missing.last(), far - 1);
}

TEST_F(SyncDamagedInputTest, IdentityFileThatIsNotJsonGetsANewIdentityAndNothingLeavesTheDataFolder)
{
    ASSERT_TRUE(writeFile(infoFileURL(package), "{ not json"));
    auto b = makeComputer(QStringLiteral("b"));
    // Opening replaced the unreadable file: it now parses and names the workspace and the client
    // that b runs with.
    const auto info = readInfoFile(package);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->workspaceId, b->engine->workspaceId());
    EXPECT_EQ(info->createClientId, b->clientId());
    // The slash at the end matters: without it a sibling folder whose name merely starts with "b"
    // would pass as well.
    EXPECT_TRUE(b->engine->localStorageFolder().startsWith(dir.filePath(QStringLiteral("b")) + u'/'));

    // A workspace id that would lead out of the data folder is not taken.
    b->close();
    // A copy of the good identity with one field changed, so nothing but the workspace id can be
    // the cause of its refusal.
    SyncInfoFile crafted = *info;
    crafted.workspaceId = QStringLiteral("../../escape");
    ASSERT_TRUE(writeInfoFile(infoFileURL(package), crafted));
    auto c = makeComputer(QStringLiteral("c"));
    EXPECT_NE(c->engine->workspaceId(), crafted.workspaceId);
    EXPECT_TRUE(c->engine->localStorageFolder().startsWith(dir.filePath(QStringLiteral("c")) + u'/'));
}

// Without a usable identity the engine writes a new one; when that write fails the opening fails,
// instead of running on an identity that the next opening would not find again.
TEST_F(SyncDamagedInputTest, IdentityFileThatCannotBeWrittenFailsTheOpening)
{
    testsupport::LogCapture log;
    // The package folder does not exist, so there is neither an identity to read nor a place to
    // write one. The computer is built by hand to let open() throw inside the expectation.
    Computer c(dir.filePath(QStringLiteral("Missing.papyrant")), dir.filePath(QStringLiteral("c")));
    EXPECT_THROW(c.open(), XLogThrowException);
    EXPECT_FALSE(c.engine);
}

TEST_F(SyncDamagedInputTest, ValuesOfTheWrongKindKeepTheOldValue)
{
    // Capturing starts before the computer is made, because the merge that logs the invalid values
    // happens while it opens.
    testsupport::LogCapture logs;
    QVariantMap change = docChange(QStringLiteral("doc1"), 1, QStringLiteral("one"));
    change.insert(QStringLiteral("gross"), QVariantList{1, 2});
    change.insert(QStringLiteral("date"), QStringLiteral("2024-01-01"));
    change.insert(QStringLiteral("amount"), QStringLiteral("12.50"));
    change.insert(QStringLiteral("tags"), QStringLiteral("not an object"));
    ASSERT_TRUE(writeFile(foreignFile(0), encodeTransaction({change}, 10)));
    auto b = makeComputer(QStringLiteral("b"));
    auto* document = b->record<DocumentSchema>(QStringLiteral("doc1"));
    ASSERT_NE(document, nullptr);
    // A value of the wrong kind costs only its own key; the rest of the change is merged.
    EXPECT_EQ(document->title(), QStringLiteral("one"));
    EXPECT_FALSE(document->decimalValue(QStringLiteral("gross")).has_value());
    // Text that spells a number is accepted as a decimal, while the list given for "gross" leaves
    // that field unset.
    EXPECT_EQ(document->decimalValue(QStringLiteral("amount")), Decimal::fromString(u"12.50"));
    EXPECT_TRUE(logs.contains(QStringLiteral("Invalid amount: ")));
    EXPECT_TRUE(logs.contains(QStringLiteral("Invalid date: 2024-01-01"))
                || logs.contains(QStringLiteral("Invalid date: \"2024-01-01\"")));
}

// Other writers keep every number as a floating-point value: a record's version and its day
// numbers come as 3.0 or 3e0. They merge as the whole number; null or a fraction is no version.
TEST_F(SyncDamagedInputTest, IntegralNumbersOfRecordsReadInEitherForm)
{
    const struct
    {
        const char* version;
        const char* day;
        qint64 merged; // the version the record holds after the first file
    } cases[] = {
        // version  day             merged
        {"3", "20240115", 3},    {"3.0", "20240115.0", 3}, {"3e0", "2.0240115e7", 3},
        {"null", "20240115", 0}, {"3.5", "20240115", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        QDir(package + QStringLiteral("/transactions")).removeRecursively();
        QDir(dir.filePath(QStringLiteral("b"))).removeRecursively();
        // Written as raw text, because encodeTransaction() would choose the spelling of the
        // numbers itself and the cases could not tell 3 from 3.0 or 3e0.
        const QByteArray first = QByteArray(R"({"_id":"doc1","_type":"doc","_v":)") + c.version + R"(,"date":)" + c.day
                                 + R"(,"title":"first"})";
        ASSERT_TRUE(writeFile(foreignFile(0), fileWithBody(first)));
        auto b = makeComputer(QStringLiteral("b"));
        auto* document = b->record<DocumentSchema>(QStringLiteral("doc1"));
        ASSERT_NE(document, nullptr);
        // The version a record was merged at is kept in syncTime_. Without a usable version it is
        // 0, and the change is merged all the same.
        EXPECT_EQ(document->integerValue(QStringLiteral("syncTime_")), c.merged);
        EXPECT_EQ(document->dateValue(QStringLiteral("date")), mura::dateFromDays(20240115).value_or(QDateTime()));

        // A later change at version 2 is older than a record read as version 3.
        ASSERT_TRUE(writeFile(foreignFile(1),
                              encodeTransaction({docChange(QStringLiteral("doc1"), 2, QStringLiteral("second"))}, 11)));
        ASSERT_TRUE(b->sync());
        // Version 2 loses against 3, so the first title stays. Against 0 it wins, and the second
        // title replaces it.
        EXPECT_EQ(b->record(QStringLiteral("doc1"))->title(),
                  c.merged == 3 ? QStringLiteral("first") : QStringLiteral("second"));
        b->close();
    }
}

TEST_F(SyncDamagedInputTest, RebuildReadingTheDeletionBeforeTheCreationKeepsTheRecordDeleted)
{
    // Client folders are read in name order: the deleting client's comes first here.
    const QString uid = QStringLiteral("doomed");
    const QString transactions = package + QStringLiteral("/transactions/");
    QVariantMap creation = docChange(uid, 1, QStringLiteral("created"));
    creation.insert(QStringLiteral("_deleted"), false);
    creation.insert(QStringLiteral("hide"), false);
    // The deletion carries no title. As versions count per field, the creation at version 1 may
    // still supply the title later, but it cannot undo _deleted, which was set at version 2.
    const QVariantMap deletion{{QStringLiteral("_id"), uid},
                               {QStringLiteral("_v"), 2},
                               {QStringLiteral("_type"), QStringLiteral("doc")},
                               {QStringLiteral("_deleted"), true},
                               {QStringLiteral("hide"), true}};
    ASSERT_TRUE(writeFile(transactions + QStringLiteral("00000000000000000000000000/1/0.dat"),
                          encodeTransaction({deletion}, 20)));
    ASSERT_TRUE(writeFile(transactions + QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzz/1/0.dat"),
                          encodeTransaction({creation}, 10)));
    auto b = makeComputer(QStringLiteral("b"));
    ASSERT_NE(b->record(uid), nullptr);
    EXPECT_TRUE(b->record(uid)->zqIsDeleted());
    EXPECT_EQ(b->record(uid)->title(), QStringLiteral("created"));
    // Merging the older creation afterwards must not lower the record's version from 2 to 1.
    EXPECT_EQ(b->record(uid)->integerValue(QStringLiteral("syncTime_")), 2);
}

TEST_F(SyncDamagedInputTest, OlderWritersRecordsAreReadUnderTheirOldNames)
{
    // Old writers kept tax amounts as records of their own, which a document names by id. Merging
    // turns this one into an entry of the document's tax details, with the percentage 19 as key
    // and 3.80 as value.
    const QVariantMap taxValue{{QStringLiteral("_id"), QStringLiteral("tv1")},
                               {QStringLiteral("_v"), 1},
                               {QStringLiteral("_type"), QStringLiteral("taxvalue")},
                               {QStringLiteral("percent"), 19},
                               {QStringLiteral("amount"), QVariant::fromValue(Decimal::fromString(u"3.80"))}};
    const QVariantMap bank{{QStringLiteral("_id"), QStringLiteral("bank1")},
                           {QStringLiteral("_v"), 1},
                           {QStringLiteral("_type"), QStringLiteral("bank")},
                           {QStringLiteral("title"), QStringLiteral("ignored")}};
    QVariantMap document = docChange(QStringLiteral("doc1"), 1, QStringLiteral("old writer"));
    document.insert(QStringLiteral("taxValues"), QVariantMap{{QStringLiteral("tv1"), true}});
    document.insert(QStringLiteral("ibanString"), QStringLiteral("DE02120300000000202051"));
    document.insert(QStringLiteral("created"), 1700000000);
    document.insert(QStringLiteral("bank"), QStringLiteral("ignored"));
    // The document comes first in the file: records of other kinds are merged before it.
    ASSERT_TRUE(writeFile(foreignFile(0), encodeTransaction({document, taxValue, bank}, 1700000100)));

    auto b = makeComputer(QStringLiteral("b"));
    auto* merged = b->record<DocumentSchema>(QStringLiteral("doc1"));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->zqTaxDetailsObject().value(QStringLiteral("19")), Decimal::fromString(u"3.80"));
    EXPECT_EQ(merged->stringValue(QStringLiteral("iban")), QStringLiteral("DE02120300000000202051"));
    EXPECT_EQ(merged->dateValue(QStringLiteral("dateCreated")).toSecsSinceEpoch(), 1700000000);
    // The document has no update time of its own, so it takes the time given to the file,
    // 1700000100.
    EXPECT_EQ(merged->dateValue(QStringLiteral("dateUpdated")).toSecsSinceEpoch(), 1700000100);
    // Neither kind becomes a record: the bank is dropped, and the tax value lives on only inside
    // the document.
    EXPECT_EQ(b->record(QStringLiteral("bank1")), nullptr);
    EXPECT_EQ(b->record(QStringLiteral("tv1")), nullptr);
}
