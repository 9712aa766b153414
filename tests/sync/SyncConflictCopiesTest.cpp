#include "sync/SyncConflictCopies.h"
#include "sync/SyncConflictScan.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncTransaction.h"

#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "sync/SyncTestFiles.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

TEST(SyncConflictCopies, RecognisesTheNamesSyncClientsGive)
{
    const struct
    {
        QString name;
        QString original; // empty: not a conflict copy
    } cases[] = {
        {u"7 (conflicted copy 2024-01-01 120000).dat"_s, u"7.dat"_s}, // Nextcloud, ownCloud
        {u"7 (conflicted copy alice 2024-01-01 120000).dat"_s, u"7.dat"_s},
        {u"7 (Bob's conflicted copy 2024-01-01).dat"_s, u"7.dat"_s}, // Dropbox
        {u"7 (Bob's conflicted copy 2024-01-01 (1)).dat"_s, u"7.dat"_s},
        {u"7 (Selective Sync Conflict).dat"_s, u"7.dat"_s},
        {u"7.sync-conflict-20240101-120000-ABCDEFG.dat"_s, u"7.dat"_s}, // Syncthing
        {u"status-5.sync-conflict-20240101-120000-ABCDEFG.json"_s, u"status-5.json"_s},
        {u"7_conflict-20240101-120000.dat"_s, u"7.dat"_s},                         // older ownCloud
        {u"7 (SFConflict bob@example.com 2024-01-01-12-00-00).dat"_s, u"7.dat"_s}, // Seafile
        {u"7-laptop-safeBackup-0001.dat"_s, u"7.dat"_s},                           // OneDrive client
        {u"7.conflict1.dat"_s, u"7.dat"_s},                                        // rclone bisync
        {u"7 (conflicted copy 2024-01-01 120000)"_s, u"7"_s},                      // files without suffix
        {u"7 (conflicted copy 2024-01-01 120000) (conflicted copy 2024-02-02 130000).dat"_s, u"7.dat"_s},
        {u"info (conflicted copy 2024-01-01 120000).json"_s, u"info.json"_s},
        {u"7.dat"_s, QString()},
        {u"999"_s, QString()},
        {u"Report (final).pdf"_s, QString()},
        {u"conflict.dat"_s, QString()},
        {u"my.sync-conflict.dat"_s, QString()},
    };
    for (const auto& c : cases) {
        const auto original = conflictCopyOriginalName(c.name);
        if (c.original.isEmpty())
            EXPECT_FALSE(original) << c.name.toStdString();
        else
            EXPECT_EQ(original.value_or(u"-"_s), c.original) << c.name.toStdString();
    }
}

TEST(SyncConflictCopies, PackageWithoutConflictCopiesIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(synctest::writeFile(dir.path() + u"/transactions/c/1/0.dat"_s, "x"));
    testsupport::LogCapture log;
    EXPECT_FALSE(resolveConflictsAt(dir.path()));
    EXPECT_EQ(log.count(), 0);
}

// The copies' content goes where the package lacks the file; a file in place always wins; a copy is
// removed only once nothing of it can be lost: one with the same bytes as the file in place goes, one
// with other bytes stays and is reported.
TEST(SyncConflictCopies, PutsMissingFilesInPlaceAndRemovesTheCopies)
{
    QTemporaryDir dir;
    const QString client = dir.path() + u"/transactions/abc/1/"_s;
    ASSERT_TRUE(synctest::writeFile(client + u"7 (conflicted copy 2024-01-01 120000).dat"_s, "seven"));
    ASSERT_TRUE(synctest::writeFile(client + u"8.dat"_s, "eight"));
    ASSERT_TRUE(synctest::writeFile(client + u"8 (conflicted copy 2024-01-01 120000).dat"_s, "other eight"));
    ASSERT_TRUE(synctest::writeFile(client + u"8.sync-conflict-20240101-120000-ABCDEFG.dat"_s, "eight"));
    ASSERT_TRUE(synctest::writeFile(client + u"9 (conflicted copy 2024-01-01 120000).dat"_s, ""));
    ASSERT_TRUE(synctest::writeFile(client + u"10 (conflicted copy 2024-01-01 120000).dat"_s, "first"));
    ASSERT_TRUE(synctest::writeFile(client + u"10.sync-conflict-20240101-120000-ABCDEFG.dat"_s, "second"));

    testsupport::LogCapture log;
    EXPECT_TRUE(resolveConflictsAt(dir.path()));
    EXPECT_TRUE(log.contains(u"🪢 Conflicting file version detected: "_s));
    EXPECT_TRUE(log.contains(u"  🪢 Writing "_s + client + u"7.dat from "_s));
    EXPECT_TRUE(log.contains(u"  🪢 Keeping "_s + client + u"8 (conflicted copy 2024-01-01 120000).dat"_s));

    EXPECT_EQ(synctest::readFile(client + u"7.dat"_s), "seven");
    EXPECT_EQ(synctest::readFile(client + u"8.dat"_s), "eight");
    EXPECT_FALSE(QFileInfo::exists(client + u"9.dat"_s));
    EXPECT_EQ(synctest::readFile(client + u"10.dat"_s), "first"); // the first in name order supplies it
    EXPECT_EQ(QDir(client).entryList(QDir::Files),
              (QStringList{u"10.dat"_s, u"10.sync-conflict-20240101-120000-ABCDEFG.dat"_s, u"7.dat"_s,
                           u"8 (conflicted copy 2024-01-01 120000).dat"_s, u"8.dat"_s}));

    // The kept ones are reported again, never removed unread.
    log.clear();
    EXPECT_TRUE(resolveConflictsAt(dir.path()));
    EXPECT_TRUE(log.contains(u"  🪢 Keeping "_s));
    EXPECT_EQ(QDir(client).entryList(QDir::Files).size(), 5);
}

// Two computers that wrote the same transaction number (one had taken over the other's per-device
// folder): the cloud keeps one version in place and the other as a conflict copy. The copy's records
// go into the package as a transaction of a client of their own, the same on every computer that
// takes it in; the file in place stays as every computer has read it.
TEST(SyncConflictCopies, DifferingCopyOfATransactionIsTakenIn)
{
    QTemporaryDir dir;
    const QString client = dir.path() + u"/transactions/abc/1/"_s;
    const auto transaction = [](const QString& title) {
        return encodeTransaction({QVariantMap{{u"_id"_s, u"00000000000000000000000009"_s},
                                              {u"_type"_s, u"doc"_s},
                                              {u"_v"_s, 1},
                                              {u"title"_s, title}}},
                                 1700000000);
    };
    const QByteArray kept = transaction(u"kept"_s);
    const QByteArray other = transaction(u"other"_s);
    ASSERT_TRUE(synctest::writeFile(client + u"3.dat"_s, kept));
    ASSERT_TRUE(synctest::writeFile(client + u"3.sync-conflict-20240101-120000-ABCDEFG.dat"_s, other));
    const QString elsewhere = dir.path() + u"/elsewhere"_s;
    ASSERT_TRUE(synctest::copyFolder(dir.path(), elsewhere));

    testsupport::LogCapture log;
    EXPECT_TRUE(resolveConflictsAt(dir.path()));
    EXPECT_TRUE(log.contains(u": its records are taken in as "_s));
    EXPECT_EQ(synctest::readFile(client + u"3.dat"_s), kept);
    EXPECT_EQ(QDir(client).entryList(QDir::Files), QStringList{u"3.dat"_s});
    QStringList clients = QDir(dir.path() + u"/transactions"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    clients.removeOne(u"abc"_s);
    ASSERT_EQ(clients.size(), 1);
    EXPECT_TRUE(isSyncIdentifier(clients.first()));
    const QString taken = dir.path() + u"/transactions/"_s + clients.first() + u"/1/0.dat"_s;
    EXPECT_EQ(synctest::readFile(taken), other);

    // Another computer with the same copy writes the same file.
    EXPECT_TRUE(resolveConflictsAt(elsewhere));
    EXPECT_EQ(synctest::readFile(elsewhere + u"/transactions/"_s + clients.first() + u"/1/0.dat"_s), other);
}

TEST(SyncConflictCopies, KeepsACopyThatCouldNotBePutInPlace)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/transactions/abc/1/"_s;
    const QString copy = folder + u"7 (conflicted copy 2024-01-01 120000).dat"_s;
    ASSERT_TRUE(synctest::writeFile(copy, "seven"));
    ASSERT_TRUE(synctest::writeFile(folder + u"7.dat/stray"_s, "a folder where the file belongs"));
    testsupport::LogCapture log;
    EXPECT_TRUE(resolveConflictsAt(dir.path()));
    EXPECT_TRUE(log.contains(u"  🪢 Error writing to "_s));
    EXPECT_EQ(synctest::readFile(copy), "seven");
}

// A pass looks at the whole package only on the first pass and once per long interval; otherwise
// where the watcher or the listing saw a change, and at the package's and "transactions"' own files.
TEST(SyncConflictScan, LooksOnlyWhereSomethingChangedBetweenWholePackageScans)
{
    QTemporaryDir dir;
    const QString package = dir.path();
    const QString transactions = package + u"/transactions"_s;
    const QString watched = transactions + u"/aaa/1"_s;
    const QString quiet = transactions + u"/bbb/1"_s;
    const QString copyName = u"7 (conflicted copy 2024-01-01 120000).dat"_s;
    ASSERT_TRUE(synctest::writeFile(watched + u"/0.dat"_s, "x"));
    ASSERT_TRUE(synctest::writeFile(quiet + u"/0.dat"_s, "x"));

    const auto clock = std::make_shared<testsupport::ManualClock>();
    SyncConflictScan scan(package, *FileSystem::local(), clock, milliseconds(1000));
    const SyncConflictScope shallow{false, {package, transactions}, {}};
    EXPECT_EQ(scan.resolve(), (SyncConflictScope{true, {}, {}})); // opening
    clock->advance(milliseconds(10));
    EXPECT_EQ(scan.resolve(), shallow);

    // Copies in the reported folder and in a client folder new to the listing are put in place; one
    // in a folder where nothing was seen to change waits for the whole-package scan.
    ASSERT_TRUE(synctest::writeFile(watched + u"/"_s + copyName, "watched"));
    ASSERT_TRUE(synctest::writeFile(quiet + u"/"_s + copyName, "quiet"));
    ASSERT_TRUE(synctest::writeFile(transactions + u"/ccc/1/"_s + copyName, "new client"));
    scan.noteChanged(watched);
    clock->advance(milliseconds(10));
    EXPECT_EQ(scan.resolve(), (SyncConflictScope{false, {package, transactions, watched}, {transactions + u"/ccc"_s}}));
    EXPECT_EQ(synctest::readFile(watched + u"/7.dat"_s), "watched");
    EXPECT_EQ(synctest::readFile(transactions + u"/ccc/1/7.dat"_s), "new client");
    EXPECT_FALSE(QFileInfo::exists(quiet + u"/7.dat"_s));
    clock->advance(milliseconds(10));
    EXPECT_EQ(scan.resolve(), shallow); // what was looked at counts no more

    // The identity file's copy lies in the package's own files.
    ASSERT_TRUE(synctest::writeFile(package + u"/info (conflicted copy 2024-01-01 120000).json"_s, "{}"));
    EXPECT_EQ(scan.resolve(), shallow);
    EXPECT_TRUE(QFileInfo::exists(package + u"/info.json"_s));

    clock->advance(milliseconds(980));
    EXPECT_TRUE(scan.resolve().wholePackage);
    EXPECT_EQ(synctest::readFile(quiet + u"/7.dat"_s), "quiet");
}

// A copy that could not be put in place is looked at again by the next pass.
TEST(SyncConflictScan, KeptCopiesAreTriedAgainByTheNextPass)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/transactions/abc/1"_s;
    ASSERT_TRUE(synctest::writeFile(folder + u"/7 (conflicted copy 2024-01-01 120000).dat"_s, "seven"));
    ASSERT_TRUE(synctest::writeFile(folder + u"/7.dat/stray"_s, "a folder where the file belongs"));
    SyncConflictScan scan(dir.path(), *FileSystem::local(), std::make_shared<testsupport::ManualClock>(),
                          milliseconds(1000));
    EXPECT_TRUE(scan.resolve().wholePackage);
    ASSERT_TRUE(QDir(folder + u"/7.dat"_s).removeRecursively());
    EXPECT_TRUE(scan.resolve().folders.contains(folder));
    EXPECT_EQ(synctest::readFile(folder + u"/7.dat"_s), "seven");
}
