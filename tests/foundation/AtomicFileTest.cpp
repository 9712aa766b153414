/*
 * Checks the replacing of files as a whole, and the lock that keeps two holders apart. New bytes
 * go to a temporary file beside the target, which takes the target's place once complete, so a
 * failure or a refusal leaves the old content. Most tests of the writing therefore look at two
 * things afterwards: the bytes under the target's name, and the folder's entries, where no
 * temporary file may remain.
 */
#include "foundation/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The marker keeps a missing file apart from an empty one, which is valid content in these tests.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Hidden entries are listed too, so a leftover temporary file shows up even if its name begins
// with a dot.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, WritesAndReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/info.json");
    const auto first = atomicWriteFile(path, "first");
    ASSERT_TRUE(first) << first.error().message.toStdString();
    EXPECT_EQ(readAll(path), "first");
    // Empty content is a write like any other and must not be taken for nothing to do.
    ASSERT_TRUE(atomicWriteFile(path, ""));
    EXPECT_EQ(readAll(path), "");
    ASSERT_TRUE(atomicWriteFile(path, "second"));
    EXPECT_EQ(readAll(path), "second");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("info.json")}); // no temporary file left
}

// A caller that coordinates writers is asked right before the replacing, when the new bytes are
// complete on disk, and told right after it; a refusal leaves the target as it was.
TEST(AtomicFile, AsksBeforeReplacingAndTellsAfter)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/1.dat");
    ASSERT_TRUE(atomicWriteFile(path, "old"));
    // The refusal comes first, so the target still holds "old" when the allowed round starts.
    for (const bool allow : {false, true}) {
        SCOPED_TRACE(allow ? "allowed" : "refused");
        QStringList seen;
        const bool written = atomicWriteFile(
                                 path, "new",
                                 [&] {
                                     // Only the finished temporary file beside the old target.
                                     seen = entries(dir.path());
                                     return allow;
                                 },
                                 [&] { seen.append(QString::fromLatin1(readAll(path))); })
                                 .ok();
        EXPECT_EQ(written, allow);
        // The first callback sees two entries, the target and the temporary file. The second adds
        // the content it reads, but it runs only after a replacement: three when allowed, two when
        // refused.
        ASSERT_EQ(seen.size(), allow ? 3 : 2);
        EXPECT_TRUE(seen.contains(QStringLiteral("1.dat")));
        EXPECT_EQ(readAll(path), allow ? "new" : "old");
        if (allow) {
            EXPECT_EQ(seen.last(), QStringLiteral("new"));
        }
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("1.dat")});
    }
}

// Replacing puts a new file under the name, and a new file has permissions of its own. Without
// carrying them over, a file closed to others would become readable after a save.
TEST(AtomicFile, KeepsThePermissionsOfTheTarget)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/secret");
    ASSERT_TRUE(atomicWriteFile(path, "a"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(atomicWriteFile(path, "b"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, TargetIntactWhenWritingFails)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/transaction.dat");
    ASSERT_TRUE(atomicWriteFile(path, "old content"));

    // A file-size limit makes the write itself fail half-way, as a full disk would.
    struct rlimit saved
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write returns an error instead, and that error is what the test is after.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit alone, so it can be raised again afterwards. With 4096 bytes allowed,
    // the write of 100000 cannot finish.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = atomicWriteFile(path, QByteArray(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are restored before the first assertion, because a failing ASSERT leaves
    // the test and would keep them for the rest of the process.
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(written);
    const QString error = written.error().message;
    // The start of the message tells the step that failed: writing here, replacing in the test
    // with the folder.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write"))) << error.toStdString();
    EXPECT_EQ(readAll(path), "old content");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("transaction.dat")});
}

TEST(AtomicFile, ErrorsAreReported)
{
    QTemporaryDir dir;
    // The parent folder is not created on demand, so its absence is an error.
    const auto missing = atomicWriteFile(dir.path() + QStringLiteral("/missing/x"), "a");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.isEmpty());
    // A folder in the target's place cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // This fails at the last step, when the temporary file is already written, so the listing
    // below also checks that it is removed.
    const auto folder = atomicWriteFile(dir.path() + QStringLiteral("/folder"), "a");
    ASSERT_FALSE(folder);
    const QString error = folder.error().message;
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot replace"))) << error.toStdString();
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("folder")});
}

TEST(AtomicFile, ConcurrentWritersNeverShowAPartialFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/shared.dat");
    constexpr int kWriters = 4;
    constexpr int kRounds = 40;
    // Each content has its own letter and length, 20000, 20777, 21554 and 22331 bytes, so a cut or
    // mixed file equals none of them.
    std::vector<QByteArray> contents;
    for (int w = 0; w < kWriters; ++w)
        contents.push_back(QByteArray(20000 + w * 777, static_cast<char>('a' + w)));
    ASSERT_TRUE(atomicWriteFile(path, contents[0]));

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i)
                if (!atomicWriteFile(path, contents[static_cast<size_t>(w)]))
                    ++failures;
        });
    // Plain integers are enough: the reader's thread alone changes them, and they are read after
    // reader.get() has waited for it.
    int reads = 0;
    int torn = 0;
    auto reader = std::async(std::launch::async, [&] {
        while (!done) {
            // A moment without the file reads as "<missing>" and counts as torn too, so the name
            // has to exist throughout.
            const QByteArray seen = readAll(path);
            ++reads;
            if (std::find(contents.begin(), contents.end(), seen) == contents.end())
                ++torn;
        }
    });
    for (auto& t : writers)
        t.join();
    // Set after the writers are joined, so the reader covers their whole run; without it
    // reader.get() would wait forever.
    done = true;
    reader.get();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("shared.dat")});
}

// Files written together: each that can be written is complete under its name, one that cannot
// fails alone and leaves its target as it was; the caller is asked once before the first replacing
// (a refusal replaces none) and told once after the last; no temporary file is left.
TEST(AtomicFile, FilesWrittenTogetherSucceedOrFailEachOnItsOwn)
{
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/a");
    const QString b = dir.path() + QStringLiteral("/b");
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    ASSERT_TRUE(atomicWriteFile(a + QStringLiteral("/1.dat"), "old"));
    // The second file lies in a folder that does not exist. It sits between files that can be
    // written, to show that those after it are still handled.
    const QList<AtomicFileWrite> files{{a + QStringLiteral("/1.dat"), "one"},
                                       {dir.path() + QStringLiteral("/missing/2.dat"), "two"},
                                       {b + QStringLiteral("/3.dat"), "three"},
                                       {a + QStringLiteral("/4.dat"), "four"}};
    for (const bool allow : {false, true}) {
        SCOPED_TRACE(allow ? "allowed" : "refused");
        QStringList seen;
        const QList<FileResult<void>> outcomes = atomicWriteFiles(
            files,
            [&] {
                seen << QStringLiteral("before:") + QString::fromLatin1(readAll(a + QStringLiteral("/1.dat")));
                return allow;
            },
            [&] { seen << QStringLiteral("after:") + QString::fromLatin1(readAll(a + QStringLiteral("/1.dat"))); });
        // The outcomes have the order of the files passed in, so index 1 is the one in the missing
        // folder.
        ASSERT_EQ(outcomes.size(), 4);
        EXPECT_FALSE(outcomes[1]);
        // A refusal counts as a failure for the files that could have been written as well.
        for (const qsizetype i : {0, 2, 3})
            EXPECT_EQ(bool(outcomes[i]), allow) << i;
        // One entry per callback, though three files are replaced. The contents show the timing:
        // "old" before the first replacement, "one" after it.
        EXPECT_EQ(seen, allow ? (QStringList{QStringLiteral("before:old"), QStringLiteral("after:one")})
                              : QStringList{QStringLiteral("before:old")});
        EXPECT_EQ(readAll(a + QStringLiteral("/1.dat")), allow ? "one" : "old");
        EXPECT_EQ(readAll(b + QStringLiteral("/3.dat")), allow ? "three" : "<missing>");
        EXPECT_EQ(entries(a), allow ? (QStringList{QStringLiteral("1.dat"), QStringLiteral("4.dat")})
                                    : QStringList{QStringLiteral("1.dat")});
        EXPECT_EQ(entries(b), allow ? QStringList{QStringLiteral("3.dat")} : QStringList{});
    }
}

TEST(FileLock, ExcludesASecondHolderUntilReleased)
{
    QTemporaryDir dir;
    const QString lockPath = dir.path() + QStringLiteral("/.lock");
    // Held by pointer so that the test can destroy it at a chosen point.
    auto first = std::make_unique<FileLock>(lockPath);
    FileLock second(lockPath);
    ASSERT_TRUE(first->tryLock());
    EXPECT_TRUE(first->tryLock()); // taking a held lock again is no error
    // Both locks live in the same process, so the exclusion works between lock objects and not
    // just between processes.
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(second.isLocked());
    first.reset(); // destruction releases
    EXPECT_TRUE(second.tryLock());
    second.unlock();
    EXPECT_FALSE(second.isLocked());
}

TEST(FileLock, LockWaitsForTheHolder)
{
    QTemporaryDir dir;
    const QString lockPath = dir.path() + QStringLiteral("/.lock");
    FileLock holder(lockPath);
    ASSERT_TRUE(holder.lock());
    // Signals that the other thread is running, so the wait below is not used up by starting it.
    std::promise<void> started;
    auto waiter = std::async(std::launch::async, [&] {
        FileLock other(lockPath);
        started.set_value();
        return other.lock();
    });
    started.get_future().wait();
    // A timeout means that lock() is still blocked. Had it returned at once, with success or
    // failure, the future would be ready.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Must come before waiter.get(), which would otherwise wait for a lock this thread still
    // holds.
    holder.unlock();
    EXPECT_TRUE(waiter.get());
}

// The lock file cannot be created without its folder. The error text tells this case apart from a
// lock that someone else holds, as tryLock() returns false for both.
TEST(FileLock, UnopenableLockFileIsAnError)
{
    FileLock lock(QStringLiteral("/no/such/folder/.lock"));
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.errorString().isEmpty());
}
