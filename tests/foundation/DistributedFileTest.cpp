/*
 * Checks how an index is turned into a nested folder path and how that path becomes a file URL
 * below a base folder. The path tests compare pure results; the URL tests work in temporary
 * folders, because the call may create the parent folders on disk. A refused index gives an empty
 * path but makes the URL function throw.
 */
#include "foundation/DistributedFile.h"
#include "foundation/FileSystemError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(DistributedFilePath, Layout)
{
    // The first component is the number of base-1000 digits, the rest are those digits from the
    // highest down. 1234567 has three, 1, 234 and 567, hence 3/1/234/567. Digits are not padded:
    // 036 in the largest index appears as 36.
    struct Case
    {
        qint64 index;
        const char* path;
    } cases[] = {
        {0, "1/0"},
        {999, "1/999"},
        {1000, "2/1/0"},
        {1234, "2/1/234"},
        {999999, "2/999/999"},
        {1000000, "3/1/0/0"},
        {1000005, "3/1/0/5"},
        {1234567, "3/1/234/567"},
        {std::numeric_limits<qint64>::max(), "7/9/223/372/36/854/775/807"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zqDistributedFilePath(c.index).join(QLatin1Char('/')), QLatin1String(c.path)) << c.index;
}

TEST(DistributedFilePath, OtherFolderWidths)
{
    // With width 2 the index 5 is binary 101: three digits, then 1, 0, 1. With width 100 the index
    // 99 still fits in one digit.
    EXPECT_EQ(zqDistributedFilePath(5, 2), QStringList({u"3"_qs, u"1"_qs, u"0"_qs, u"1"_qs}));
    EXPECT_EQ(zqDistributedFilePath(99, 100), QStringList({u"1"_qs, u"99"_qs}));
}

TEST(DistributedFilePath, RefusedArgumentsLogAndGiveNothing)
{
    testsupport::LogCapture log;
    EXPECT_TRUE(zqDistributedFilePath(-1).isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("Only numbers >= 0 supported"), MuraLog::Error), 1);
    // A width of 1 or 0 has no layout; it must neither hang nor divide by zero.
    EXPECT_TRUE(zqDistributedFilePath(5, 1).isEmpty());
    EXPECT_TRUE(zqDistributedFilePath(5, 0).isEmpty());
}

TEST(DistributedFileURL, CreatesTheFoldersButNotTheFile)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString b = base.path();
    struct Case
    {
        qint64 index;
        const char* relative;
    } cases[] = {{0, "/1/0.dat"}, {1000, "/2/1/0.dat"}, {1234567, "/3/1/234/567.dat"}};
    // The last digit becomes the file name with the suffix, so only the components before it may
    // exist as folders afterwards.
    for (const auto& c : cases) {
        const QString path = zqDistributedFileURL(b, c.index, false, QStringLiteral(".dat"));
        EXPECT_EQ(path, b + QLatin1String(c.relative));
        EXPECT_TRUE(QFileInfo(path).absoluteDir().exists()) << path.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
    // An existing folder is no error.
    EXPECT_EQ(zqDistributedFileURL(b, 1, false, QStringLiteral(".dat")), b + QStringLiteral("/1/1.dat"));
}

TEST(DistributedFileURL, WithoutCreatingMakesNoFolder)
{
    QTemporaryDir base;
    // The third argument, true here, turns folder creation off; the returned path has the same
    // form either way.
    const QString path = zqDistributedFileURL(base.path(), 1234567, true, QStringLiteral(".dat"));
    EXPECT_EQ(path, base.path() + QStringLiteral("/3/1/234/567.dat"));
    EXPECT_FALSE(QDir(base.path() + QStringLiteral("/3")).exists());
}

TEST(DistributedFileURL, FolderCreationFailureIsThrown)
{
    QTemporaryDir base;
    QFile blocker(base.path() + QStringLiteral("/2"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder "2" must go
    blocker.close();
    EXPECT_THROW(zqDistributedFileURL(base.path(), 1000, false, QStringLiteral(".dat")), FileSystemError);
    // The negative index throws although no folder would be created, so this failure does not
    // depend on the disk.
    EXPECT_THROW(zqDistributedFileURL(base.path(), -1, true, QStringLiteral(".dat")), FileSystemError);
}
