/*
 * Covers the transaction file format and the store that keeps such files for each client. A file
 * is a JSON header line with checksum, body size, time and version, followed by a body with one
 * JSON record a line; the format tests encode and decode it in memory. The store tests use a
 * temporary library and check where numbered files go, which names count as part of a log, and how
 * missing, broken and refused reads differ. Appending ties the store to SyncStatus, whose
 * localIndex moves on after a successful write.
 */
#include "sync/SyncTransaction.h"
#include "sync/SyncChecksum.h"
#include "sync/SyncFileCoordinator.h"
#include "sync/SyncStatus.h"
#include "sync/SyncTransactionStore.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "sync/SyncTestFiles.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kClient = QStringLiteral("0123456789abcdefghjkmnpqrt");

// The map sorts its keys, so the order in which a test lists the members has no effect on the
// encoded text.
QVariantMap record(std::initializer_list<std::pair<QString, QVariant>> members)
{
    QVariantMap map;
    for (const auto& [key, value] : members)
        map.insert(key, value);
    return map;
}

// Builds the file without encodeTransaction, so the decoder is tested against the format itself
// and not just against its counterpart. Size and checksum always fit the given body, even when its
// lines are not valid records.
QByteArray fileWithBody(const QByteArray& body, qint64 time = 1700000000)
{
    return "{\"c\":\"" + syncChecksumText(body).toUtf8() + "\",\"s\":" + QByteArray::number(body.size())
           + ",\"t\":" + QByteArray::number(time) + ",\"v\":1}\n" + body;
}

} // namespace

TEST(SyncChecksum, IsUrlSafeBase64OfSha256WithoutPadding)
{
    // A SHA-256 hash has 32 bytes, which base64 writes as 43 characters and one "=" of padding;
    // the padding is left off. The "-" and "_" in this value stand where plain base64 has "+" and
    // "/".
    EXPECT_EQ(syncChecksumText(""), QStringLiteral("47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"));
    EXPECT_EQ(syncChecksumText("{\"_id\":\"a\"}"), QStringLiteral("5vYlgdbSbI11BhDe77UCkjiqpU8XR-5fvRrMzNODE00"));
}

TEST(SyncTransaction, EncodesHeaderLineAndBodyExactly)
{
    // The members are listed out of order on purpose; the expected lines have them sorted by key.
    const QVariantList changes = {
        record({{u"_v"_s, 1}, {u"title"_s, u"x/y"_s}, {u"_type"_s, u"doc"_s}, {u"_id"_s, u"a"_s}}),
        record({{u"_id"_s, u"b"_s}, {u"_deleted"_s, true}, {u"_v"_s, 2}, {u"_type"_s, u"tag"_s}}),
    };
    // The size 95 is 46 bytes for the first record, 1 for the line feed between them and 48 for
    // the second. No line feed follows the last record. The slash in the title stays unescaped,
    // which matters because the checksum covers the exact bytes.
    const QByteArray expected =
        "{\"c\":\"s2e3VAABJNmUclp11boR37I_Nw-Tv0OZMik2JElbqcA\",\"s\":95,\"t\":1700000000,\"v\":1}\n"
        "{\"_id\":\"a\",\"_type\":\"doc\",\"_v\":1,\"title\":\"x/y\"}\n"
        "{\"_deleted\":true,\"_id\":\"b\",\"_type\":\"tag\",\"_v\":2}";
    EXPECT_EQ(encodeTransaction(changes, 1700000000), expected);
}

// The checksum is that of no bytes at all, the same text as in the checksum test above, and the
// header's line feed is still written.
TEST(SyncTransaction, EmptyListGivesHeaderAndLineFeedOnly)
{
    EXPECT_EQ(encodeTransaction({}, 5),
              "{\"c\":\"47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU\",\"s\":0,\"t\":5,\"v\":1}\n");
}

TEST(SyncTransaction, DecodesWhatItEncodes)
{
    // The line feed inside the note has to be escaped in the file, since a raw one would split the
    // record into two lines. The é checks that the text survives as UTF-8.
    const QVariantList changes = {record({{u"_id"_s, u"a"_s}, {u"_v"_s, 3}, {u"note"_s, u"é\n\"q\""_s}})};
    const auto decoded = decodeTransaction(encodeTransaction(changes, 42));
    ASSERT_TRUE(decoded.ok()) << decoded.errorText().toStdString();
    EXPECT_EQ(decoded.header.t, 42);
    EXPECT_EQ(decoded.header.v, 1);
    ASSERT_EQ(decoded.records.size(), 1);
    EXPECT_EQ(decoded.records[0].toMap().value(u"note"_s).toString(), u"é\n\"q\""_s);
    EXPECT_EQ(decoded.records[0].toMap().value(u"_v"_s).toLongLong(), 3);
}

// Each damaged file and the error the checks, in their order, report for it.
TEST(SyncTransaction, ReportsTheFirstFailedCheckForDamagedFiles)
{
    const QByteArray good = fileWithBody("{\"_id\":\"a\"}\n{\"_id\":\"b\"}");
    QByteArray changedByte = good;
    // The third byte from the end is the b of the second id, so the body stays valid JSON of the
    // same length and only the checksum can notice the change.
    changedByte[changedByte.size() - 3] = 'c';
    QByteArray badChecksum = good;
    badChecksum.replace("\"c\":\"", "\"c\":\"A");
    // The order of the checks shows in the results: a body cut short no longer fits its checksum
    // either, but the size is compared first, so dataCorruption is reported. Likewise a header
    // that lacks s is invalidHeader although its checksum "x" could not match.
    const struct
    {
        const char* why;
        QByteArray data;
        SyncTransactionError error;
    } cases[] = {
        {"empty file", "", SyncTransactionError::missingData},
        {"only line feeds", "\n\n\n", SyncTransactionError::invalidHeader},
        {"header without line feed", good.left(good.indexOf('\n')), SyncTransactionError::invalidHeader},
        {"header without line feed after line feeds", "\n\n" + good.left(good.indexOf('\n')),
         SyncTransactionError::invalidHeader},
        {"header not JSON", "{\"c\":\n{}", SyncTransactionError::invalidHeader},
        {"header lacks s", "{\"c\":\"x\",\"t\":1,\"v\":1}\n", SyncTransactionError::invalidHeader},
        {"s is text", "{\"c\":\"x\",\"s\":\"0\",\"t\":1,\"v\":1}\n", SyncTransactionError::invalidHeader},
        {"header is an array", "[1]\n", SyncTransactionError::invalidHeader},
        {"truncated body", good.chopped(1), SyncTransactionError::dataCorruption},
        {"truncated inside the header's body count", good.chopped(5), SyncTransactionError::dataCorruption},
        {"appended byte", good + "x", SyncTransactionError::dataCorruption},
        {"one body byte changed", changedByte, SyncTransactionError::invalidChecksum},
        {"checksum text changed", badChecksum, SyncTransactionError::invalidChecksum},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeTransaction(c.data);
        // This has to stop the test, because the next line reads the value of the optional.
        ASSERT_TRUE(decoded.error.has_value()) << c.why;
        EXPECT_EQ(*decoded.error, c.error) << c.why << ": " << decoded.errorText().toStdString();
        EXPECT_TRUE(decoded.records.isEmpty()) << c.why;
    }
}

TEST(SyncTransaction, BadRecordLineFailsTheWholeFileWithTheReadersError)
{
    // Size and checksum fit, so the file passes those checks and fails at its records: a line that
    // is not JSON, a bare number, and an object cut off. The failure shows in jsonError while
    // error stays empty, which is why ok() has to look at both. The good records beside the bad
    // line are dropped as well.
    for (const QByteArray& body : {QByteArray("{\"_id\":\"a\"}\n{not json}\n{\"_id\":\"b\"}"),
                                   QByteArray("{\"_id\":\"a\"}\n17"), QByteArray("{\"_id\":\"a\"}\n{\"x\":")}) {
        const auto decoded = decodeTransaction(fileWithBody(body));
        EXPECT_FALSE(decoded.error.has_value());
        EXPECT_FALSE(decoded.jsonError.isEmpty()) << body.toStdString();
        EXPECT_FALSE(decoded.ok());
        EXPECT_TRUE(decoded.records.isEmpty());
    }
}

TEST(SyncTransaction, ToleratesWhatTheFormatAllows)
{
    // Leading line feeds, empty lines and a final line feed (counted in size and checksum), v 2,
    // unknown header keys, and an empty body.
    const QByteArray body = "\n{\"_id\":\"a\"}\n\n[1,2]\n";
    QByteArray v2 = fileWithBody(body);
    // The checksum covers the body alone, so the header can be edited without making the file
    // invalid.
    v2.replace("\"v\":1", "\"v\":2,\"x\":null");
    const QByteArray inputs[] = {"\n" + fileWithBody(body), v2};
    for (const QByteArray& data : inputs) {
        const auto decoded = decodeTransaction(data);
        ASSERT_TRUE(decoded.ok()) << decoded.errorText().toStdString();
        EXPECT_EQ(decoded.records.size(), 2);
        EXPECT_EQ(decoded.header.s, body.size());
    }
    EXPECT_EQ(decodeTransaction(v2).header.v, 2);
    const auto empty = decodeTransaction(fileWithBody(""));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.records.isEmpty());
}

// Writers that keep every number as a floating-point value put the header's integers as 12.0 or 1.7e9.
TEST(SyncTransaction, ReadsIntegralHeaderNumbersInEitherForm)
{
    const QByteArray body = "{\"_id\":\"a\"}";
    // The body has 11 bytes, so the header reads "s":11.0 with "t":1.7e9 and "v":1.0. All three
    // are whole numbers and are accepted in this form.
    const QByteArray data = "{\"c\":\"" + syncChecksumText(body).toUtf8()
                            + "\",\"s\":" + QByteArray::number(body.size()) + ".0,\"t\":1.7e9,\"v\":1.0}\n" + body;
    const auto decoded = decodeTransaction(data);
    ASSERT_TRUE(decoded.ok()) << decoded.errorText().toStdString();
    EXPECT_EQ(decoded.header.s, body.size());
    EXPECT_EQ(decoded.header.t, 1700000000);
    EXPECT_EQ(decoded.header.v, 1);

    QByteArray fraction = data;
    // Half a second has no integer value, so the header is refused instead of the time being
    // rounded.
    fraction.replace("1.7e9", "1700000000.5");
    EXPECT_EQ(decodeTransaction(fraction).error, SyncTransactionError::invalidHeader);
}

TEST(SyncTransaction, ErrorNames)
{
    // The store passes these names on as the errorText of a broken read, as
    // DamagedFilesAreBrokenNotMissing checks.
    EXPECT_EQ(syncTransactionErrorName(SyncTransactionError::invalidChecksum), u"invalidChecksum"_s);
    EXPECT_EQ(syncTransactionErrorName(SyncTransactionError::missingData), u"missingData"_s);
}

class SyncTransactionStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    SyncFileCoordinator files;
    // The initialiser uses dir and files, so both have to be declared before the store.
    SyncTransactionStore store{dir.path() + u"/Lib.papyrant"_s, u".dat"_s, files};
    // Spelled out by hand instead of asking the store, so a change to the layout makes the tests
    // fail.
    QString clientFolder() const { return dir.path() + u"/Lib.papyrant/transactions/"_s + kClient; }
};

TEST_F(SyncTransactionStoreTest, PlacesFilesAtTheDistributedPathOfTheirNumber)
{
    // The number is split into groups of three digits, and the first folder says how many groups
    // there are: 1234567 becomes 1, 234 and 567 below the folder 3. Groups are not padded with
    // zeros, so 1000 is 2/1/0. Each path must also lead back to its number.
    const struct
    {
        qint64 index;
        const char* path;
    } cases[] = {
        {0, "1/0.dat"}, {999, "1/999.dat"}, {1000, "2/1/0.dat"}, {1234, "2/1/234.dat"}, {1234567, "3/1/234/567.dat"}};
    for (const auto& c : cases) {
        EXPECT_EQ(store.transactionFilePath(kClient, c.index), clientFolder() + u'/' + QLatin1String(c.path));
        EXPECT_EQ(SyncTransactionStore::transactionIndexFromRelativePath(QLatin1String(c.path), u".dat"_s), c.index);
    }
    // With an empty suffix the file name is the bare last group.
    SyncTransactionStore old(dir.path(), QString(), files);
    EXPECT_TRUE(old.transactionFilePath(kClient, 1234)->endsWith(u"/2/1/234"_s));
}

TEST_F(SyncTransactionStoreTest, RefusesClientIdsThatAreNotIdentifiers)
{
    // Client ids become folder names, so an id that could lead out of the transactions folder must
    // be turned away by each call separately: no path, a refused read, a failed write and an empty
    // list.
    for (const QString& id : {u"../x"_s, u".."_s, u""_s, u"a/b"_s, u"ABC"_s, u"abcs"_s, u"/etc"_s}) {
        EXPECT_FALSE(store.transactionFilePath(id, 0).has_value()) << id.toStdString();
        EXPECT_EQ(store.readTransaction(id, 0).outcome, SyncTransactionStore::ReadOutcome::refused);
        EXPECT_FALSE(store.writeTransaction(id, 0, "x"));
        EXPECT_TRUE(store.transactionIndexes(id).isEmpty());
    }
    // A negative number has no place in the layout, so it gives no path even for a valid client.
    EXPECT_FALSE(store.transactionFilePath(kClient, -1).has_value());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/x"_s));
}

TEST_F(SyncTransactionStoreTest, WritesReadsAndListsAClientsLog)
{
    const QByteArray first = encodeTransaction({record({{u"_id"_s, u"a"_s}, {u"_v"_s, 1}})}, 10);
    ASSERT_TRUE(store.writeTransaction(kClient, 0, first));
    // Number 1000 goes to 2/1/0.dat, so the listing below has to search folders of different
    // depth.
    ASSERT_TRUE(store.writeTransaction(kClient, 1000, encodeTransaction({}, 11)));
    EXPECT_EQ(QFile(clientFolder() + u"/1/0.dat"_s).size(), first.size());

    const auto read = store.readTransaction(kClient, 0);
    ASSERT_EQ(read.outcome, SyncTransactionStore::ReadOutcome::read);
    EXPECT_EQ(read.transaction.header().t, 10);
    EXPECT_EQ(read.transaction.size(), 1);
    // The log now has 0 and 1000. A number between them is missing, which is a different answer
    // from broken or refused.
    EXPECT_EQ(store.readTransaction(kClient, 1).outcome, SyncTransactionStore::ReadOutcome::missing);

    // Junk beside the log does not count as transactions.
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/5.dat.tmp"_s, "x"));
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/junk.txt"_s, "x"));
    // File 7 has the one name 7.dat; accepting 007.dat too would let two files claim the same
    // number.
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/007.dat"_s, "x"));
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/2/0/5.dat"_s, "x")); // not the place of file 5
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/.DS_Store"_s, "x"));
    // The name begins with a number but is not one, so a sync service's copy must not be listed as
    // transaction 3.
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/3 (conflicted copy 2024-01-01 120000).dat"_s, "x"));
    EXPECT_EQ(store.transactionIndexes(kClient), (QList<qint64>{0, 1000}));

    ASSERT_TRUE(synctest::writeFile(dir.path() + u"/Lib.papyrant/transactions/notes.txt"_s, "x"));
    QDir().mkpath(dir.path() + u"/Lib.papyrant/transactions/Not-An-Id"_s);
    QDir().mkpath(dir.path() + u"/Lib.papyrant/transactions/.hidden"_s);
    // The loose file, the folder whose name is no identifier and the hidden folder are passed
    // over.
    EXPECT_EQ(store.clientIds(), QStringList{kClient});
}

TEST_F(SyncTransactionStoreTest, DamagedFilesAreBrokenNotMissing)
{
    const QByteArray good = encodeTransaction({record({{u"_id"_s, u"a"_s}})}, 1);
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/0.dat"_s, good));
    ASSERT_TRUE(
        synctest::writeFile(clientFolder() + u"/1/1.dat"_s, good.chopped(2))); // the last file, cut off in transfer
    QByteArray wrong = good;
    // Replaces the quote that closes the id. The size still fits, so this file gets as far as the
    // checksum, unlike the shortened one.
    wrong[wrong.size() - 2] = 'b';
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/2.dat"_s, wrong));

    EXPECT_EQ(store.readTransaction(kClient, 0).outcome, SyncTransactionStore::ReadOutcome::read);
    const auto truncated = store.readTransaction(kClient, 1);
    // A file that exists but is damaged must not look like a missing one; the result also keeps
    // the exact error, both as a value and as text.
    EXPECT_EQ(truncated.outcome, SyncTransactionStore::ReadOutcome::broken);
    EXPECT_EQ(truncated.transaction.result().error, SyncTransactionError::dataCorruption);
    EXPECT_EQ(truncated.errorText, u"dataCorruption"_s);
    const auto checksum = store.readTransaction(kClient, 2);
    EXPECT_EQ(checksum.outcome, SyncTransactionStore::ReadOutcome::broken);
    EXPECT_EQ(checksum.transaction.result().error, SyncTransactionError::invalidChecksum);
}

TEST_F(SyncTransactionStoreTest, WriteNextNeverReplacesAnExistingFile)
{
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/3.dat"_s, "someone else's"));
    testsupport::LogCapture log;
    const auto index = store.writeNextTransaction(kClient, 3, encodeTransaction({}, 1));
    // Number 3 is taken, so the search goes on to 4. The content of the file in the way plays no
    // part; this one is not even a transaction.
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(log.contains(u"exists already"_s));
    QFile kept(clientFolder() + u"/1/3.dat"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's");
    // Number 5 is free, so the number asked for is used as it is.
    EXPECT_EQ(store.writeNextTransaction(kClient, 5, encodeTransaction({}, 1)), 5);
}

TEST_F(SyncTransactionStoreTest, FailedWriteGivesNoIndex)
{
    // A file where the client folder should be makes every write below it fail.
    ASSERT_TRUE(synctest::writeFile(clientFolder(), "in the way"));
    testsupport::LogCapture log;
    // The result is empty and not a number, so a caller cannot count a file that was never
    // written.
    EXPECT_FALSE(store.writeNextTransaction(kClient, 0, "x").has_value());
    EXPECT_TRUE(log.contains(u"🪵 #co Error writing file "_s));
}

TEST_F(SyncTransactionStoreTest, LinksInsideThePackageLeadNowhere)
{
    QTemporaryDir outside;
    // QFile::link does not create parent folders, so the one that will hold the link has to exist
    // first.
    ASSERT_TRUE(QDir().mkpath(dir.path() + u"/Lib.papyrant/transactions"_s));
    ASSERT_TRUE(QFile::link(outside.path(), clientFolder()));
    EXPECT_FALSE(store.transactionFilePath(kClient, 0).has_value());
    EXPECT_FALSE(store.writeTransaction(kClient, 0, "x"));
    // The link's target is an existing, readable folder, so the refusal comes from the link itself
    // and not from a failed read.
    EXPECT_EQ(store.readTransaction(kClient, 0).outcome, SyncTransactionStore::ReadOutcome::refused);
    EXPECT_TRUE(store.clientIds().isEmpty());
    // The write above must not have reached through the link and left something in the folder
    // outside.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST_F(SyncTransactionStoreTest, AppendCountsOnlyWrittenFiles)
{
    SyncStatus status;
    status.localClientId = kClient;
    // The append takes the client and the first number to try from the status: it writes number 0
    // and moves localIndex to 1.
    EXPECT_EQ(store.appendTransaction(status, encodeTransaction({}, 1)), 0);
    EXPECT_EQ(status.localIndex, 1);
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1/1.dat"_s, "left by an earlier run whose status was lost"));
    // Number 1 is occupied, so the data goes to 2 and localIndex jumps to 3, past the foreign file
    // as well.
    EXPECT_EQ(store.appendTransaction(status, encodeTransaction({}, 2)), 2);
    EXPECT_EQ(status.localIndex, 3);

    // Numbers 0 to 999 share the folder 1. With a plain file in its place, the write of number 3
    // has to fail.
    QDir(clientFolder() + u"/1"_s).removeRecursively();
    ASSERT_TRUE(synctest::writeFile(clientFolder() + u"/1"_s, "a file where the folder belongs"));
    EXPECT_FALSE(store.appendTransaction(status, encodeTransaction({}, 3)).has_value());
    EXPECT_EQ(status.localIndex, 3); // the number stays free for the next attempt
}
