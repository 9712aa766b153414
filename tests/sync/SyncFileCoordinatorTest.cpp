#include "sync/SyncFileCoordinator.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileLock.h"
#include "foundation/LocalFileSystem.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "sync/SyncTestFiles.h"

#include <gtest/gtest.h>

#include <future>

using namespace Qt::StringLiterals;

TEST(SyncFileCoordinator, WritesCreateFoldersAndReplaceWholeFiles)
{
    QTemporaryDir dir;
    SyncFileCoordinator files;
    const QString path = dir.path() + u"/a/b/c/1.dat"_s;
    ASSERT_TRUE(files.zqWriteDataAndWait("a long first content", path));
    ASSERT_TRUE(files.zqWriteDataAndWait("short", path));
    EXPECT_EQ(synctest::readFile(path), "short");
    EXPECT_EQ(files.zqReadData(path), "short");
    EXPECT_EQ(QDir(dir.path() + u"/a/b/c"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"1.dat"_s});
}

TEST(SyncFileCoordinator, NewFileWritesNeverReplace)
{
    QTemporaryDir dir;
    SyncFileCoordinator files(dir.path() + u"/package.lock"_s);
    const QString path = dir.path() + u"/n/1.dat"_s;
    bool existed = true;
    EXPECT_TRUE(files.writeNewFileAndWait("one", path, &existed));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(files.writeNewFileAndWait("two", path, &existed));
    EXPECT_TRUE(existed);
    EXPECT_EQ(synctest::readFile(path), "one");
    // The bytes of the refused write were written before the look: nothing of them stays.
    EXPECT_EQ(QDir(dir.path() + u"/n"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"1.dat"_s});
}

TEST(SyncFileCoordinator, QueuedWritesHappenLater)
{
    QTemporaryDir dir;
    SyncFileCoordinator files;
    for (int i = 0; i < 5; ++i)
        files.zqWriteData(QByteArray::number(i), dir.path() + u"/q/%1.dat"_s.arg(i));
    files.waitForQueuedWrites();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(synctest::readFile(dir.path() + u"/q/%1.dat"_s.arg(i)), QByteArray::number(i));
}

TEST(SyncFileCoordinator, FailuresAreReportedNotThrown)
{
    QTemporaryDir dir;
    SyncFileCoordinator files;
    QFile blocker(dir.path() + u"/blocker"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    testsupport::LogCapture log;
    const QString path = dir.path() + u"/blocker/x/1.dat"_s;
    EXPECT_FALSE(files.zqWriteDataAndWait("x", path));
    EXPECT_TRUE(log.contains(u"🪵 #co Error writing file "_s + path + u"\nError: "_s));

    log.clear();
    EXPECT_FALSE(files.zqReadData(dir.path() + u"/missing.dat"_s));
    EXPECT_FALSE(files.zqReadData(dir.path())); // a folder
    EXPECT_EQ(log.count(), 0);

    ASSERT_TRUE(files.zqWriteDataAndWait("0123456789", dir.path() + u"/big.dat"_s));
    EXPECT_FALSE(files.zqReadData(dir.path() + u"/big.dat"_s, 9));
    EXPECT_TRUE(log.contains(u"too large"_s));
}

TEST(SyncFileCoordinator, WritesWaitForTheLockOfAnotherWriter)
{
    QTemporaryDir dir;
    const QString lockPath = dir.path() + u"/locks/package.lock"_s;
    SyncFileCoordinator files(lockPath);
    ASSERT_TRUE(files.zqWriteDataAndWait("first", dir.path() + u"/f.dat"_s)); // creates the lock file's folder

    FileLock other(lockPath);
    ASSERT_TRUE(other.lock());
    std::promise<void> started;
    auto write = std::async(std::launch::async, [&] {
        started.set_value();
        return files.zqWriteDataAndWait("second", dir.path() + u"/f.dat"_s);
    });
    started.get_future().wait();
    EXPECT_EQ(write.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(synctest::readFile(dir.path() + u"/f.dat"_s), "first");
    other.unlock();
    EXPECT_TRUE(write.get());
    EXPECT_EQ(synctest::readFile(dir.path() + u"/f.dat"_s), "second");
}

TEST(SyncFileCoordinator, WholeFileReadsKeepEveryByteAndTheLimit)
{
    QTemporaryDir dir;
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 4096);
    const struct
    {
        const char* name;
        QByteArray data;
        qint64 limit;
        bool readable;
    } cases[] = {
        {"empty", {}, 10, true},
        {"at the limit", "0123456789", 10, true},
        {"over the limit", "0123456789", 9, false},
        {"large", large, large.size(), true},
    };
    for (const auto& c : cases) {
        const QString path = dir.path() + u"/"_s + QString::fromLatin1(c.name) + u".dat"_s;
        ASSERT_TRUE(synctest::writeFile(path, c.data)) << c.name;
        const auto read = syncReadWholeFile(path, c.limit);
        ASSERT_EQ(read.ok(), c.readable) << c.name;
        if (c.readable)
            EXPECT_EQ(*read, c.data) << c.name;
        else
            EXPECT_EQ(read.error().message, u"file larger than 9 bytes"_s) << c.name;
    }
    const auto missing = syncReadWholeFile(dir.path() + u"/missing.dat"_s, 10);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.isEmpty());
}

TEST(SyncFileCoordinator, WholeFileReadsGoOnPastTheSizeLookedAt)
{
    // A file of the proc file system tells the size 0 and has content, as a file does that grows
    // between the look at its size and the read.
    const QString path = u"/proc/self/status"_s;
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() != 0)
        GTEST_SKIP() << "no proc file system";
    const auto read = syncReadWholeFile(path, 1 << 20);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->startsWith("Name:")) << read->left(40).constData();
    const auto tooLarge = syncReadWholeFile(path, 8);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().message, u"file larger than 8 bytes"_s);
}

namespace {

// The computer's file system, noting what the folders of a write hold at the moment its new bytes
// replace the target (when an interrupted write would leave its temporary file behind).
class WatchedFileSystem : public LocalFileSystem
{
public:
    using LocalFileSystem::writeFileAtomically;
    FileResult<void> writeFileAtomically(const QString& path, QByteArrayView data,
                                         const std::function<bool()>& beforeReplace,
                                         const std::function<void()>& afterReplace,
                                         const QString& temporaryFolder) override
    {
        const auto look = [&] {
            besideTarget = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
            inTemporaryFolder = QDir(temporaryFolder).entryList(QDir::Files | QDir::Hidden);
            return !beforeReplace || beforeReplace();
        };
        return LocalFileSystem::writeFileAtomically(path, data, look, afterReplace, temporaryFolder);
    }
    QStringList besideTarget;
    QStringList inTemporaryFolder;
};

} // namespace

// A write interrupted by a crash leaves its temporary file; in the package a cloud client would
// carry it to every computer. It is made in the engine's own folder instead, and what interrupted
// writes of this computer left is removed, in that folder and (where older builds wrote them) in the
// computer's own folders of the package; another computer's are not this computer's to remove.
TEST(SyncFileCoordinator, TemporaryFilesStayOutOfThePackageAndStaleOnesGo)
{
    QTemporaryDir dir;
    const QString temporary = dir.path() + u"/data/library/tmp"_s;
    const QString own = dir.path() + u"/package/transactions/own"_s;
    const QString other = dir.path() + u"/package/transactions/other"_s;
    auto watched = std::make_shared<WatchedFileSystem>();
    SyncFileCoordinator files({}, watched, temporary);
    ASSERT_TRUE(files.zqWriteDataAndWait("bytes", own + u"/1/0.dat"_s));
    EXPECT_EQ(watched->besideTarget, QStringList()); // nothing in the package before the file itself
    ASSERT_EQ(watched->inTemporaryFolder.size(), 1);
    EXPECT_TRUE(isAtomicWriteTemporary(watched->inTemporaryFolder.first()));
    EXPECT_EQ(synctest::readFile(own + u"/1/0.dat"_s), "bytes");

    const QString running = u".0.dat."_s + QString::number(QCoreApplication::applicationPid()) + u"-k2j4.tmp"_s;
    ASSERT_TRUE(synctest::writeFile(temporary + u"/.3.dat.2147483646-a1b2.tmp"_s, "{\"c\":")); // process gone
    ASSERT_TRUE(synctest::writeFile(temporary + u"/"_s + running, "{\"c\":"));                 // being written
    ASSERT_TRUE(synctest::writeFile(own + u"/1/.1.dat.3kq0v9x2mbe1.tmp"_s, "{\"c\":"));        // older build
    ASSERT_TRUE(synctest::writeFile(own + u"/1/1.dat"_s, "kept"));
    ASSERT_TRUE(synctest::writeFile(other + u"/1/.1.dat.3kq0v9x2mbe1.tmp"_s, "{\"c\":"));
    EXPECT_EQ(files.removeStaleTemporaries({temporary, own}), 2);
    EXPECT_EQ(QDir(temporary).entryList(QDir::Files | QDir::Hidden), QStringList{running});
    EXPECT_EQ(QDir(own + u"/1"_s).entryList(QDir::Files | QDir::Hidden), (QStringList{u"0.dat"_s, u"1.dat"_s}));
    EXPECT_TRUE(QFileInfo::exists(other + u"/1/.1.dat.3kq0v9x2mbe1.tmp"_s));
}
