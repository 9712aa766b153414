#include "sync/SyncAssetUrl.h"
#include "sync/SyncAssetInfo.h"
#include "sync/SyncChecksum.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
const QString kClient = u"0123456789abcdefghjkmnpqrt"_s;
const QString kChecksum = u"47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"_s;
} // namespace

TEST(SyncAssetUrl, BuildsTheExactForm)
{
    const AssetInfo info{1234, u"application/pdf"_s, u"Rechnung März 2024.pdf"_s, kChecksum};
    EXPECT_EQ(assetUrl(kClient, 17, info),
              u"asset:///0123456789abcdefghjkmnpqrt/17/Rechnung%20M%C3%A4rz%202024.pdf"
              "?t=application%2Fpdf&s=1234&d=47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"_s);
}

TEST(SyncAssetUrl, NamesSurviveBuildingAndParsing)
{
    for (const QString& name : {u"a b.pdf"_s, u"#1?x=%41&y.pdf"_s, u"dir/file.pdf"_s, u"Ünïcødé 文件.pdf"_s, u"~._-"_s,
                                u"a+b=c;d.pdf"_s, QString()}) {
        const AssetInfo info{5, u"image/png; q=1"_s, name, kChecksum};
        const auto parsed = assetInfoFromAssetUrl(assetUrl(kClient, 1, info));
        ASSERT_TRUE(parsed) << name.toStdString();
        EXPECT_EQ(*parsed, (AssetUrlInfo{kClient, 1, 5, u"image/png; q=1"_s, kChecksum, name})) << name.toStdString();
    }
}

// Each URL that gives nothing, with the warning it logs ("" for none).
TEST(SyncAssetUrl, RefusesUrlsItCannotTrust)
{
    const struct
    {
        QString url;
        QString warning;
    } cases[] = {
        {u""_s, QString()},
        {u"asset:///c d/1/x?s=1"_s, QString()}, // not a URL
        {u"asset:///%zz/1/x?s=1"_s, QString()},
        {u"file:///tmp/x.pdf"_s, u"Expected protocol 'asset', found 'file'"_s},
        {u"/tmp/x.pdf"_s, u"Expected protocol 'asset', found ''"_s},
        {u"ASSET:///0123456789abcdefghjkmnpqrt/1/x?s=1"_s, u"Expected protocol 'asset', found 'ASSET'"_s},
        {u"asset:///0123456789abcdefghjkmnpqrt?s=1"_s, u"only 1 parts found"_s},
        {u"asset:///0123456789abcdefghjkmnpqrt/one/x?s=1"_s, u"index is missing or wrong type"_s},
        {u"asset:///0123456789abcdefghjkmnpqrt/-3/x?s=1"_s, u"index is missing or wrong type"_s},
        {u"asset:///0123456789abcdefghjkmnpqrt/99999999999999999999/x?s=1"_s, u"index is missing or wrong type"_s},
        {u"asset:///0123456789abcdefghjkmnpqrt/1/x?t=a"_s, u"Size is missing!"_s},
        {u"asset:///0123456789abcdefghjkmnpqrt/1/x?s=12kb"_s, u"Size is missing!"_s},
        {u"asset:///0123456789abcdefghjkmnpqrt/1/x?s=1&s"_s, u"Size is missing!"_s}, // a bare item removes it
        // Client ids become folder names: nothing but identifiers.
        {u"asset:///../1/x?s=1"_s, u"invalid client id"_s},
        {u"asset:///%2E%2E/1/x?s=1"_s, u"invalid client id"_s},
        {u"asset:///..%2F..%2Fetc/1/x?s=1"_s, u"invalid client id"_s},
        {u"asset:///Client/1/x?s=1"_s, u"invalid client id"_s},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        EXPECT_FALSE(assetInfoFromAssetUrl(c.url)) << c.url.toStdString();
        if (c.warning.isEmpty())
            EXPECT_EQ(log.count(), 0) << c.url.toStdString();
        else
            EXPECT_TRUE(log.contains(c.warning)) << c.url.toStdString();
    }
    EXPECT_FALSE(assetInfoFromAssetUrl(std::nullopt));
}

TEST(SyncAssetUrl, ParsesLenientForms)
{
    testsupport::LogCapture log;
    auto info = assetInfoFromAssetUrl(u"asset:///0123456789abcdefghjkmnpqrt/2?s=+7&d=abc&d=def#frag"_s);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, QString());
    EXPECT_EQ(info->type, u"application/octet-stream"_s);
    EXPECT_EQ(info->size, 7);
    EXPECT_EQ(info->checksum, u"def"_s); // the last item wins

    info = assetInfoFromAssetUrl(u"asset:///0123456789abcdefghjkmnpqrt/3/a//b/?s=1&d="_s);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, u"a/b"_s);
    EXPECT_EQ(info->checksum, QString());
    EXPECT_EQ(log.count(), 0);

    info = assetInfoFromAssetUrl(u"asset:///0123456789abcdefghjkmnpqrt/3/x?s=1"_s);
    ASSERT_TRUE(info);
    EXPECT_TRUE(log.contains(u"Checksum is missing!"_s));
    EXPECT_EQ(info->checksum, QString());
}

TEST(SyncAssetUrl, ResolvesOnlyToFilesInsideTheAssetsFolder)
{
    EXPECT_EQ(assetFilePath(u"/p/Lib"_s, kClient, 1, u".dat"_s), u"/p/Lib/assets/"_s + kClient + u"/1/1.dat"_s);
    EXPECT_EQ(assetFilePath(u"/p/Lib/"_s, kClient, 1234, QString()), u"/p/Lib/assets/"_s + kClient + u"/2/1/234"_s);
    EXPECT_FALSE(assetFilePath(u"/p/Lib"_s, u".."_s, 1, u".dat"_s));
    EXPECT_FALSE(assetFilePath(u"/p/Lib"_s, kClient, -1, u".dat"_s));
    const AssetInfo info{1, u"a/b"_s, u"x"_s, kChecksum};
    EXPECT_EQ(assetFilePathForUrl(u"/p/Lib"_s, assetUrl(kClient, 5, info), u".dat"_s),
              u"/p/Lib/assets/"_s + kClient + u"/1/5.dat"_s);
    EXPECT_FALSE(assetFilePathForUrl(u"/p/Lib"_s, u"asset:///%2E%2E/5/x?s=1"_s, u".dat"_s));
}

TEST(SyncAssetInfo, DescribesContentInMemoryAndOnDisk)
{
    const AssetInfo empty = assetInfo(QByteArray());
    EXPECT_EQ(empty, (AssetInfo{0, u"application/octet-stream"_s, QString(), kChecksum}));
    EXPECT_EQ(empty.checksum.size(), 43);

    // More than one read buffer, and not a multiple of it.
    QByteArray data((3 << 20) + 17, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    QTemporaryDir dir;
    const QString path = dir.path() + u"/scan.pdf"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    const auto info = assetInfoFromFile(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->checksum, syncChecksumText(data));
    EXPECT_EQ(*info, assetInfo(data, u"scan.pdf"_s, u"application/pdf"_s));
    EXPECT_EQ(assetInfo(data, u"n"_s, u"text/plain"_s).type, u"text/plain"_s);

    const auto missing = assetInfoFromFile(dir.path() + u"/missing.pdf"_s);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.isEmpty());
    EXPECT_FALSE(assetChecksum(dir.path() + u"/missing.pdf"_s));
}

TEST(SyncAssetInfo, UnknownFileTypesAreOctetStreams)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/blob.zq9"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    EXPECT_EQ(assetInfoFromFile(path)->type, u"application/octet-stream"_s);
}

TEST(SyncAssetUrl, LinksInsideThePackageLeadNowhere)
{
    QTemporaryDir package;
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(package.path() + u"/assets"_s));
    ASSERT_TRUE(QFile::link(outside.path(), package.path() + u"/assets/"_s + kClient));
    EXPECT_FALSE(assetFilePath(package.path(), kClient, 1, u".dat"_s));
    EXPECT_TRUE(assetFilePath(package.path(), u"bbbbbbbbbbbbbbbbbbbbbbbbbb"_s, 1, u".dat"_s));
}
