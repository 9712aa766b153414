#include "sync/SyncInitialTransaction.h"
#include "sync/SyncTransaction.h"

#include "foundation/Identifiers.h"

#include "support/LogCapture.h"

#include "SyncTestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

TEST(SyncInitialTransaction, CompletesTheRecordsAndWritesFileZeroOfTheClient)
{
    QTemporaryDir dir;
    const QString client = zqUUID();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QVariantList changes{
        QVariantMap{{QStringLiteral("_type"), QStringLiteral("settings")},
                    {QStringLiteral("_id"), QStringLiteral("s1")}},
        QStringLiteral("not a record"),
        QVariantMap{{QStringLiteral("_type"), QStringLiteral("doc")},
                    {QStringLiteral("_v"), 5},
                    {QStringLiteral("_deleted"), true},
                    {QStringLiteral("created"), 1234}},
        QVariantMap{{QStringLiteral("_type"), QStringLiteral("tag")},
                    {QStringLiteral("_v"), QStringLiteral("3")},
                    {QStringLiteral("_id"), 7}},
    };
    ASSERT_TRUE(transactionWriteInitalChanges(dir.path(), zqUUID(), client, changes));
    const SyncDecodedTransaction decoded = decodeTransaction(
        synctest::readFile(dir.filePath(QStringLiteral("transactions/") + client + QStringLiteral("/1/0.dat"))));
    ASSERT_TRUE(decoded.ok());
    ASSERT_EQ(decoded.records.size(), 3);
    const QVariantMap settings = decoded.records.at(0).toMap();
    EXPECT_EQ(settings.value(QStringLiteral("_v")).toLongLong(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("_deleted")), QVariant(false));
    EXPECT_GE(settings.value(QStringLiteral("created")).toLongLong(), before);
    const QVariantMap document = decoded.records.at(1).toMap();
    EXPECT_EQ(document.value(QStringLiteral("_v")).toLongLong(), 5);
    EXPECT_EQ(document.value(QStringLiteral("_deleted")), QVariant(true));
    EXPECT_EQ(document.value(QStringLiteral("created")).toLongLong(), 1234);
    const QVariantMap tag = decoded.records.at(2).toMap();
    EXPECT_EQ(tag.value(QStringLiteral("_v")).toLongLong(), 0);
    EXPECT_EQ(tag.value(QStringLiteral("_id")).toString().size(), 26);

    // A second call replaces file 0; an empty list gives a header and an empty body.
    ASSERT_TRUE(transactionWriteInitalChanges(dir.path(), zqUUID(), client, {}));
    const SyncDecodedTransaction empty = decodeTransaction(
        synctest::readFile(dir.filePath(QStringLiteral("transactions/") + client + QStringLiteral("/1/0.dat"))));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.header.s, 0);
    EXPECT_TRUE(empty.records.isEmpty());
}

TEST(SyncInitialTransaction, ReportsAFailureInsteadOfGoingOn)
{
    QTemporaryDir dir;
    testsupport::LogCapture logs;
    EXPECT_FALSE(transactionWriteInitalChanges(dir.path(), zqUUID(), QStringLiteral("../escape"), {}));
    ASSERT_TRUE(synctest::writeFile(dir.filePath(QStringLiteral("transactions")), "a file in the way"));
    EXPECT_FALSE(transactionWriteInitalChanges(dir.path(), zqUUID(), zqUUID(), {}));
    EXPECT_TRUE(logs.contains(QStringLiteral("Error writing changes: ")));
}
