#include "sync/SyncInfoFile.h"

#include "support/LogCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "sync/SyncTestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kMinimal =
    R"({"apiVersion":3,"workspaceId":"w0","workspaceType":"tabrino2","createClientId":"c1","createDate":1700000000})";

} // namespace

TEST(SyncInfoFile, WritesSortedPrettyJsonWithoutAbsentKeys)
{
    QTemporaryDir dir;
    SyncInfoFile info;
    info.apiVersion = 3;
    info.workspaceId = u"abc"_s;
    info.workspaceType = u"tabrino2"_s;
    info.createClientId = u"c/1"_s;
    info.createDate = 1700000000;
    info.createDeviceId = u"dev"_s;
    const QString path = dir.path() + u"/info.json"_s;
    ASSERT_TRUE(writeInfoFile(path, info));
    EXPECT_EQ(synctest::readFile(path), QByteArray("{\n"
                                                   "  \"apiVersion\" : 3,\n"
                                                   "  \"createClientId\" : \"c/1\",\n"
                                                   "  \"createDate\" : 1700000000,\n"
                                                   "  \"createDeviceId\" : \"dev\",\n"
                                                   "  \"workspaceId\" : \"abc\",\n"
                                                   "  \"workspaceType\" : \"tabrino2\"\n"
                                                   "}"));
    EXPECT_EQ(readInfoFile(path), info);

    info.contentEncryption = 0;
    info.contentCompression = 2;
    ASSERT_TRUE(writeInfoFile(path, info));
    const QByteArray withContent = synctest::readFile(path);
    EXPECT_LT(withContent.indexOf("contentCompression"), withContent.indexOf("contentEncryption"));
    EXPECT_LT(withContent.indexOf("contentEncryption"), withContent.indexOf("createClientId"));
    EXPECT_EQ(readInfoFile(path), info);
}

TEST(SyncInfoFile, NewFileIsOfThisGenerationAndCreatedNow)
{
    QTemporaryDir dir;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(writeNewInfoFile(dir.path() + u"/info.json"_s, u"ws"_s, u"client"_s, u"device"_s));
    const auto info = readInfoFile(dir.path());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->apiVersion, 3);
    EXPECT_EQ(info->workspaceType, u"tabrino2"_s);
    EXPECT_EQ(info->createClientId, u"client"_s);
    EXPECT_EQ(info->createDeviceId, u"device"_s);
    EXPECT_GE(info->createDate, before);
    EXPECT_LE(info->createDate, QDateTime::currentSecsSinceEpoch());
    EXPECT_FALSE(info->contentEncryption || info->contentCompression);
}

TEST(SyncInfoFile, ReadsThePackageOrTheFileButNoOtherPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(synctest::writeFile(dir.path() + u"/info.json"_s, kMinimal));
    QDir().mkpath(dir.path() + u"/transactions"_s);
    EXPECT_TRUE(readInfoFile(dir.path()));
    EXPECT_TRUE(readInfoFile(dir.path() + u"/info.json"_s));
    EXPECT_FALSE(readInfoFile(dir.path() + u"/transactions"_s));
    EXPECT_FALSE(readInfoFile(QString()));
    EXPECT_EQ(infoFileURL(QString()), QString());
}

// Broken identity files give nothing, with the reason, and never a crash.
TEST(SyncInfoFile, RefusesBrokenFiles)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/info.json"_s;
    const struct
    {
        const char* why;
        QByteArray data;
    } cases[] = {
        {"not JSON", "apiVersion = 3"},
        {"cut off", kMinimal.chopped(4)},
        {"empty", ""},
        {"binary junk", QByteArray("\xff\xfe\x00\x01", 4)},
        {"an array", "[1,2]"},
        {"no createDate", R"({"apiVersion":3,"workspaceId":"w","workspaceType":"tabrino2","createClientId":"c"})"},
        {"version as text",
         R"({"apiVersion":"3","workspaceId":"w","workspaceType":"tabrino2","createClientId":"c","createDate":1})"},
        {"fractional date",
         R"({"apiVersion":3,"workspaceId":"w","workspaceType":"tabrino2","createClientId":"c","createDate":1.5})"},
        {"device id a number",
         R"({"apiVersion":3,"workspaceId":"w","workspaceType":"tabrino2","createClientId":"c","createDate":1,"createDeviceId":7})"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(synctest::writeFile(path, c.data));
        testsupport::LogCapture log;
        const auto read = readInfoFile(path);
        ASSERT_FALSE(read) << c.why;
        EXPECT_FALSE(read.error().message.isEmpty()) << c.why;
        EXPECT_TRUE(log.contains(u"Error reading file: "_s + path + u' ')) << c.why;
    }
    QFile::remove(path);
    EXPECT_FALSE(readInfoFile(dir.path()));
}

TEST(SyncInfoFile, AcceptsUnknownKeysAndMissingOptionalOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(
        synctest::writeFile(dir.path() + u"/info.json"_s,
                            R"({"apiVersion":2,"workspaceId":"w0","workspaceType":"tabrino2","createClientId":"c1",
                                        "createDate":1,"futureKey":{"a":[1]},"contentCompression":1})"));
    const auto info = readInfoFile(dir.path());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->contentCompression, 1);
    EXPECT_FALSE(info->createDeviceId);
    EXPECT_EQ(transactionFileExtension(*info), QString());
}

// Other writers put integral numbers as 3.0 or 3e0 and null for an optional value they lack.
TEST(SyncInfoFile, ReadsIntegralNumbersInEitherFormAndNullAsAbsent)
{
    QTemporaryDir dir;
    const QByteArray lenient = R"({"apiVersion":3.0,"workspaceId":"w0","workspaceType":"tabrino2","createClientId":"c1",
        "createDate":1.7e9,"createDeviceId":null,"contentEncryption":null,"contentCompression":2.0})";
    ASSERT_TRUE(synctest::writeFile(dir.path() + u"/info.json"_s, lenient));
    const auto info = readInfoFile(dir.path());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->apiVersion, 3);
    EXPECT_EQ(info->createDate, 1700000000);
    EXPECT_FALSE(info->createDeviceId);
    EXPECT_FALSE(info->contentEncryption);
    EXPECT_EQ(info->contentCompression, 2);

    // A required key may not be null, and a number beyond 64 bits is no integer.
    for (
        const QByteArray& refused :
        {QByteArray(
             R"({"apiVersion":3,"workspaceId":"w0","workspaceType":"tabrino2","createClientId":"c1","createDate":null})"),
         QByteArray(
             R"({"apiVersion":3,"workspaceId":"w0","workspaceType":"tabrino2","createClientId":"c1","createDate":1e19})"),
         QByteArray(
             R"({"apiVersion":3,"workspaceId":"w0","workspaceType":"tabrino2","createClientId":"c1","createDate":1,"contentEncryption":0.5})")}) {
        ASSERT_TRUE(synctest::writeFile(dir.path() + u"/info.json"_s, refused));
        EXPECT_FALSE(readInfoFile(dir.path())) << refused.constData();
    }
}

// The identity file comes from other computers: only a regular file of the package is read.
TEST(SyncInfoFile, ReadsOnlyARegularFileInsideThePackageUpToTheCap)
{
    QTemporaryDir dir;
    const QString package = dir.path() + u"/Library"_s;
    const QString path = package + u"/info.json"_s;
    QDir().mkpath(package);
    const QString outside = dir.path() + u"/elsewhere.json"_s;
    ASSERT_TRUE(synctest::writeFile(outside, kMinimal));
    const QString fifo = dir.path() + u"/fifo"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct
    {
        const char* why;
        QString linkTarget; // empty: a plain file of `content`
        QByteArray content;
    } cases[] = {
        {"a link to an endless device", u"/dev/zero"_s, {}},
        {"a link to a FIFO", fifo, {}},
        {"a link out of the package", outside, {}},
        {"larger than the cap", {}, kMinimal + QByteArray(1 << 20, ' ')},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        if (c.linkTarget.isEmpty()) {
            ASSERT_TRUE(synctest::writeFile(path, c.content));
        } else {
            ASSERT_TRUE(QFile::link(c.linkTarget, path));
        }
        const auto read = readInfoFile(package);
        ASSERT_FALSE(read) << c.why;
        EXPECT_FALSE(read.error().message.isEmpty()) << c.why;
    }
    // A FIFO in place of the file does not block the opening either.
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_FALSE(readInfoFile(package));

    // The plain file still reads, also when the package is reached through a link.
    QFile::remove(path);
    ASSERT_TRUE(synctest::writeFile(path, kMinimal + QByteArray(1000, ' ')));
    EXPECT_TRUE(readInfoFile(package));
    ASSERT_TRUE(QFile::link(package, dir.path() + u"/Linked"_s));
    EXPECT_TRUE(readInfoFile(dir.path() + u"/Linked"_s));
}

TEST(SyncInfoFile, CheckAndFileExtension)
{
    SyncInfoFile info;
    info.workspaceId = u"0123456789abcdefghjkmnpqrt"_s;
    info.workspaceType = u"tabrino2"_s;
    info.createClientId = u"c"_s;
    const struct
    {
        qint64 apiVersion;
        QString workspaceId;
        QString type;
        SyncInfoCheck check;
        QString extension;
    } cases[] = {
        {3, info.workspaceId, u"tabrino2"_s, SyncInfoCheck::valid, u".dat"_s},
        {2, info.workspaceId, u"tabrino2"_s, SyncInfoCheck::valid, QString()},
        {4, info.workspaceId, u"tabrino2"_s, SyncInfoCheck::needsNewerVersion, u".dat"_s},
        {3, QString(), u"tabrino2"_s, SyncInfoCheck::invalidFormat, u".dat"_s},
        {3, u"../../x"_s, u"tabrino2"_s, SyncInfoCheck::invalidFormat, u".dat"_s}, // becomes a folder name
        {3, info.workspaceId, u"Tabrino2"_s, SyncInfoCheck::invalidFormat, u".dat"_s},
    };
    for (const auto& c : cases) {
        info.apiVersion = c.apiVersion;
        info.workspaceId = c.workspaceId;
        info.workspaceType = c.type;
        EXPECT_EQ(checkInfoFile(info), c.check) << c.apiVersion << ' ' << c.workspaceId.toStdString();
        EXPECT_EQ(transactionFileExtension(info), c.extension);
    }
    EXPECT_EQ(checkInfoFile(std::nullopt), SyncInfoCheck::invalidFormat);
    EXPECT_EQ(transactionFileExtension(std::nullopt), u".dat"_s);
}
