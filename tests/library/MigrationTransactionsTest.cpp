#include "library/MigrationTransactions.h"

#include "sync/SyncTransaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QVariantMap change(int number, qsizetype size = 10)
{
    return {{QStringLiteral("uid"), QStringLiteral("doc-%1").arg(number)},
            {QStringLiteral("notes"), QString(size, u'n')}};
}

QVariantList recordsOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const SyncDecodedTransaction decoded = decodeTransaction(file.readAll());
    EXPECT_TRUE(decoded.ok()) << decoded.errorText().toStdString();
    return decoded.records;
}

class MigrationTransactionsTest : public ::testing::Test
{
protected:
    MigrationTransactions transactions(MigrationTransactions::Limits limits)
    {
        return MigrationTransactions(
            dir.path(), QStringLiteral(".dat"), 1700000000,
            [this] {
                ++flushes;
                return true;
            },
            limits);
    }

    QTemporaryDir dir;
    int flushes = 0;
};

// Records past a file's body size go on in the next file; together the files hold every record in
// order, each file reads back, and the assets were flushed before each.
TEST_F(MigrationTransactionsTest, RecordsSpreadOverFilesTheReaderTakes)
{
    auto writer = transactions({.bodyBytes = 80, .fileBytes = 4096});
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(writer.add(change(i)));
    ASSERT_TRUE(writer.finish());
    EXPECT_TRUE(writer.verify());
    ASSERT_GT(writer.files().size(), 2);
    EXPECT_EQ(flushes, writer.files().size());
    EXPECT_EQ(writer.changes(), 10);
    QStringList uids;
    for (const QString& file : writer.files()) {
        EXPECT_LE(QFileInfo(file).size(), 80 + 200) << "a body and its header";
        for (const QVariant& record : recordsOf(file))
            uids << record.toMap().value(QStringLiteral("uid")).toString();
    }
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("doc-%1").arg(i);
    EXPECT_EQ(uids, expected);
}

// Nothing added still gives the one empty file a new library reads; a record no file could carry
// is refused, and what was written before it stays readable.
TEST_F(MigrationTransactionsTest, EmptyAndOversizedRecords)
{
    auto empty = transactions({});
    ASSERT_TRUE(empty.finish());
    ASSERT_EQ(empty.files().size(), 1);
    EXPECT_TRUE(recordsOf(empty.files().first()).isEmpty());

    QTemporaryDir other;
    MigrationTransactions writer(other.path(), QStringLiteral(".dat"), 0, {}, {.bodyBytes = 1000, .fileBytes = 4096});
    ASSERT_TRUE(writer.add(change(1)));
    const auto refused = writer.add(change(2, 5000));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("doc-2")));
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.changes(), 1);
    EXPECT_TRUE(writer.verify());
}

// A file that no longer reads as written fails the check.
TEST_F(MigrationTransactionsTest, VerifyFindsADamagedFile)
{
    auto writer = transactions({});
    ASSERT_TRUE(writer.add(change(1)));
    ASSERT_TRUE(writer.add(change(2)));
    ASSERT_TRUE(writer.finish());
    QFile file(writer.files().first());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    file.seek(0);
    file.write(bytes.left(bytes.size() - 5));
    file.resize(bytes.size() - 5);
    file.close();
    EXPECT_FALSE(writer.verify());
}

} // namespace
