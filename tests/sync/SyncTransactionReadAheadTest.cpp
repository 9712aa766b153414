/*
 * Checks that reading ahead never changes a result: whatever was requested beforehand,
 * SyncTransactionReadAhead must return what SyncTransactionStore returns for the same client and
 * number. The fixture writes a small log with good files, a damaged one and a gap. The first test
 * reads each case directly from the store and compares that with reads made without a request,
 * with the matching request, and with requests for something else. The second hands a result back
 * with discard and then reads on.
 */
#include "sync/SyncTransactionReadAhead.h"
#include "sync/SyncChecksum.h"
#include "sync/SyncFileCoordinator.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTransactionStore.h"

#include <QTemporaryDir>

#include "sync/SyncTestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kClient = QStringLiteral("0123456789abcdefghjkmnpqrt");
// The same characters as kClient in another order, so it is an equally valid id with a log of its
// own.
const QString kOther = QStringLiteral("abcdefghjkmnpqrt0123456789");

using Outcome = SyncTransactionStore::ReadOutcome;

class SyncTransactionReadAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.writeTransaction(kClient, 0, file(u"a0"_s)));
        ASSERT_TRUE(store.writeTransaction(kClient, 1, file(u"a1"_s)));
        QByteArray damaged = file(u"a2"_s);
        // The body ends in "_v":1}, so the third byte from the end is the colon. Replacing it
        // keeps the size right and breaks the checksum.
        damaged[damaged.size() - 3] = 'x';
        ASSERT_TRUE(store.writeTransaction(kClient, 2, damaged));
        ASSERT_TRUE(store.writeTransaction(kClient, 4, file(u"a4"_s))); // 3 is missing
        ASSERT_TRUE(store.writeTransaction(kOther, 1, file(u"b1"_s)));
    }

    static QByteArray file(const QString& uid)
    {
        return encodeTransaction({QVariantMap{{u"_id"_s, uid}, {u"_v"_s, 1}}}, 100);
    }

    // Compares outcome, path, error text, header and records, so a refused or missing file has to
    // match in its details too. The label tells which case and which kind of read failed.
    static void expectSame(const SyncTransactionStore::ReadResult& got, const SyncTransactionStore::ReadResult& want,
                           const std::string& label)
    {
        EXPECT_EQ(got.outcome, want.outcome) << label;
        EXPECT_EQ(got.path, want.path) << label;
        EXPECT_EQ(got.errorText, want.errorText) << label;
        EXPECT_EQ(got.transaction.header(), want.transaction.header()) << label;
        EXPECT_EQ(got.transaction.records(), want.transaction.records()) << label;
    }

    // Members are built in the order they are declared, and the store's initialiser uses both dir
    // and files, so it has to stay last.
    QTemporaryDir dir;
    SyncFileCoordinator files;
    SyncTransactionStore store{dir.path() + u"/Lib.papyrant"_s, u".dat"_s, files};
};

} // namespace

TEST_F(SyncTransactionReadAheadTest, GivesWhatTheStoreGivesWhetherReadAheadOrNot)
{
    const struct
    {
        QString client;
        qint64 index;
        Outcome outcome;
    } cases[] = {
        {kClient, 0, Outcome::read},    {kClient, 1, Outcome::read},      {kClient, 2, Outcome::broken},
        {kClient, 3, Outcome::missing}, {kClient, 4, Outcome::read},      {kOther, 1, Outcome::read},
        {kOther, 0, Outcome::missing},  {u"../x"_s, 0, Outcome::refused},
    };
    for (const auto& c : cases) {
        const std::string label = c.client.toStdString() + " " + std::to_string(c.index);
        const auto want = store.readTransaction(c.client, c.index);
        // Fixes the outcome on its own account; without it a store that failed everywhere would
        // still agree with the read-ahead.
        ASSERT_EQ(want.outcome, c.outcome) << label;
        // A new object for each case, so the first read finds nothing requested and has to fetch
        // the file itself.
        SyncTransactionReadAhead ahead(store);
        expectSame(ahead.read(c.client, c.index), want, label + " now");
        ahead.readAhead(c.client, c.index);
        expectSame(ahead.read(c.client, c.index), want, label + " ahead");
        // A file read ahead is only given for its own client and number.
        ahead.readAhead(c.client == kClient ? kOther : kClient, c.index);
        expectSame(ahead.read(c.client, c.index), want, label + " other client ahead");
        // The request before this one was never collected. It must neither block this request nor
        // turn up in its place; for number 0 the file waiting is now a1 while a0 is asked for.
        ahead.readAhead(c.client, c.index + 1);
        expectSame(ahead.read(c.client, c.index), want, label + " next ahead");
    }
}

// A file's records are parsed as they are merged (SyncTransactionRecords); the file itself is handed
// back to the worker.
TEST_F(SyncTransactionReadAheadTest, ReadsGoOnAfterADiscard)
{
    SyncTransactionReadAhead ahead(store);
    ahead.readAhead(kClient, 1);
    auto read = ahead.read(kClient, 1);
    ASSERT_EQ(read.outcome, Outcome::read);
    // The result is moved away and must not be used after this line.
    ahead.discard(std::move(read));
    // Number 0 was not requested beforehand, so this read is a direct one after the discard, and
    // its single record shows that the object still works.
    EXPECT_EQ(ahead.read(kClient, 0).transaction.size(), 1);
}
