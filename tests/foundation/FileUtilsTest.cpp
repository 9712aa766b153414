/*
 * Checks the helpers that work on paths, file URLs, content types, file counts and bookmarks.
 * Tests that need real files build them with touch() inside a temporary folder, which goes away
 * with the test. Input that cannot be used gives an empty optional, false, zero or a general type
 * rather than an exception, and where a warning is part of that behaviour a LogCapture counts it.
 */
#include "foundation/FileUtils.h"
#include "foundation/ContentTypes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Makes the parent folders first, since opening a file for writing does not create them.
// ASSERT_TRUE ends only this function, so after a failure the calling test still runs on.
void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

} // namespace

TEST(NormalizedPath, BlankGivesNothingWithoutLog)
{
    testsupport::LogCapture log;
    EXPECT_EQ(zqGetNormalizedPath(QString()), std::nullopt);
    EXPECT_EQ(zqGetNormalizedPath(QStringLiteral("  \n\t ")), std::nullopt);
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST(NormalizedPath, StandardisesAndResolvesLinks)
{
    // These paths need not exist: the dots, double slashes and closing slash are removed from the
    // text alone.
    EXPECT_EQ(zqGetNormalizedPath(QStringLiteral("/a/b/../c")), QStringLiteral("/a/c"));
    EXPECT_EQ(zqGetNormalizedPath(QStringLiteral("/a/./b//c/")), QStringLiteral("/a/b/c"));
    EXPECT_EQ(zqGetNormalizedPath(QStringLiteral("  /a/b \n")), QStringLiteral("/a/b"));

    QTemporaryDir dir;
    // The temporary folder may itself lie below a link, so the expected path starts from its
    // canonical form; otherwise the comparison could fail on such a system.
    const QString real = QDir(dir.path()).canonicalPath() + QStringLiteral("/real");
    touch(real + QStringLiteral("/file.pdf"));
    ASSERT_TRUE(QFile::link(real, dir.path() + QStringLiteral("/link")));
    // The link stands in the middle of the path, so resolving only the last component would not be
    // enough.
    EXPECT_EQ(zqGetNormalizedPath(dir.path() + QStringLiteral("/link/file.pdf")), real + QStringLiteral("/file.pdf"));
    // A file that does not exist yet below a link still gets the link's target.
    EXPECT_EQ(zqGetNormalizedPath(dir.path() + QStringLiteral("/link/new/../x.pdf")), real + QStringLiteral("/x.pdf"));
}

TEST(NormalizedPath, RelativeIsTakenAgainstTheCurrentFolder)
{
    EXPECT_EQ(zqGetNormalizedPath(QStringLiteral("no-such-name/x")),
              QDir::cleanPath(QDir::currentPath() + QStringLiteral("/no-such-name/x")));
}

TEST(LastPathComponent, Cases)
{
    // A closing slash does not count as an empty last component, and the root, which has no name,
    // gives the slash itself.
    EXPECT_EQ(zqGetLastPathComponent(QStringLiteral("/a/b.pdf")), QStringLiteral("b.pdf"));
    EXPECT_EQ(zqGetLastPathComponent(QStringLiteral("/a/b/")), QStringLiteral("b"));
    EXPECT_EQ(zqGetLastPathComponent(QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(zqGetLastPathComponent(QStringLiteral("/")), QStringLiteral("/"));
    testsupport::LogCapture log;
    EXPECT_EQ(zqGetLastPathComponent(QString()), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("zqLastPathComponent received nil or empty path"), MuraLog::Warning), 1);
}

TEST(ReadableFile, OnlyExistingReadableNonFolders)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.pdf");
    touch(file);
    EXPECT_TRUE(zqIsReadableFile(QUrl::fromLocalFile(file)));
    EXPECT_FALSE(zqIsReadableFile(QUrl::fromLocalFile(dir.path())));
    EXPECT_FALSE(zqIsReadableFile(QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing"))));
    EXPECT_FALSE(zqIsReadableFile(QUrl(QStringLiteral("https://example.com/a.pdf"))));
}

TEST(ContentType, FromContentAndName)
{
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/scan"); // no extension: told by content
    // The bytes begin with the %PDF- signature, the only hint to the type, as the name has no
    // extension.
    touch(pdf, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    const QString text = dir.path() + QStringLiteral("/notes.txt");
    touch(text, "hello");
    EXPECT_EQ(zqContentType(QUrl::fromLocalFile(pdf)), QStringLiteral("com.adobe.pdf"));
    EXPECT_EQ(zqContentType(QUrl::fromLocalFile(text)), QStringLiteral("public.plain-text"));
    EXPECT_EQ(zqContentType(QUrl::fromLocalFile(dir.path())), QStringLiteral("public.folder"));
    // A missing file and a web address both get the general type public.data, whereas mimeForURL()
    // below answers a web address with an empty string.
    EXPECT_EQ(zqContentType(QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing"))),
              QStringLiteral("public.data"));
    EXPECT_EQ(zqContentType(QUrl(QStringLiteral("https://example.com/a.pdf"))), QStringLiteral("public.data"));
    EXPECT_EQ(mimeForURL(QUrl::fromLocalFile(pdf)), QStringLiteral("application/pdf"));
    EXPECT_EQ(mimeForURL(QUrl(QStringLiteral("https://example.com/a.pdf"))), QString());
}

TEST(CountFiles, SkipsHiddenAndOptionallySystemFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Six files are made. Without .hidden and the one inside .git four remain; leaving out system
    // files as well drops Thumbs.db and x.tmp, so two are left. A hidden folder therefore hides
    // everything below it.
    for (const char* name : {"/a.pdf", "/.hidden", "/Thumbs.db", "/x.tmp", "/sub/b.pdf", "/.git/c.pdf"})
        touch(d + QLatin1String(name));
    EXPECT_EQ(zqCountFilesRecursively(d, false), 4);
    EXPECT_EQ(zqCountFilesRecursively(d, true), 2);
}

TEST(CountFiles, LinksAreNotFollowedAndMissingFoldersCountZero)
{
    QTemporaryDir dir;
    touch(dir.path() + QStringLiteral("/sub/a.pdf"));
    // A link back to the top would make a following walk endless.
    ASSERT_TRUE(QFile::link(dir.path(), dir.path() + QStringLiteral("/sub/loop")));
    // The link itself is not counted either, so a.pdf is the only hit.
    EXPECT_EQ(zqCountFilesRecursively(dir.path(), false), 1);
    EXPECT_EQ(zqCountFilesRecursively(dir.path() + QStringLiteral("/missing"), false), 0);
    // A path that names a file instead of a folder counts zero, not one.
    EXPECT_EQ(zqCountFilesRecursively(dir.path() + QStringLiteral("/sub/a.pdf"), false), 0);
}

TEST(AnyConversions, PathsAndUrls)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/x"));
    const QUrl web(QStringLiteral("https://example.com/x"));
    EXPECT_EQ(zqFilePathFromAny(QVariant(file)), QStringLiteral("/tmp/x"));
    // A string is taken as a path as it stands, even a relative one; only URLs are checked for
    // being local.
    EXPECT_EQ(zqFilePathFromAny(QVariant(QStringLiteral("rel/x"))), QStringLiteral("rel/x"));
    EXPECT_EQ(zqFilePathFromAny(QVariant(web)), std::nullopt);
    EXPECT_EQ(zqFilePathFromAny(QVariant(42)), std::nullopt);
    EXPECT_EQ(zqFilePathFromAny(QVariant()), std::nullopt);

    EXPECT_EQ(zqFileURLFromAny(QVariant(file)), file);
    // A path string and a file URL for the same file must lead to equal URLs, so callers may store
    // either.
    EXPECT_EQ(zqFileURLFromAny(QVariant(QStringLiteral("/tmp/x"))), file);
    EXPECT_EQ(zqFileURLFromAny(QVariant(web)), std::nullopt);
    EXPECT_EQ(zqFileURLFromAny(QVariant(3.5)), std::nullopt);
    EXPECT_EQ(zqFileURLFromAny(QVariant()), std::nullopt);
}

TEST(Bookmarks, RoundTripEvenWhenTheFileHasGone)
{
    // The path does not exist and holds a space and non-ASCII letters: making and reading the
    // bookmark must neither look for the file nor change its name.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/no/such/dir/Rechnung März.pdf"));
    const auto bookmark = zqFileSecureBookmarkData(url);
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(zqFileURLFromAny(QVariant(*bookmark)), url);
    EXPECT_EQ(zqFileSecureBookmarkData(std::nullopt), std::nullopt);
}

TEST(Bookmarks, ForeignBytesAndWebUrlsFailWithWarning)
{
    testsupport::LogCapture log;
    // The length 12 is passed because the bytes contain zeros, at the first of which the
    // constructor would otherwise stop. The next value is readable text but no absolute path, and
    // is refused too, so two warnings are expected.
    EXPECT_EQ(zqFileURLFromAny(QVariant(QByteArray("book\0\0\x02\0mark", 12))), std::nullopt);
    EXPECT_EQ(zqFileURLFromAny(QVariant(QByteArray("relative/path"))), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("zqFileURL bookmark extraction for "), MuraLog::Warning), 2);
    EXPECT_EQ(zqFileSecureBookmarkData(QUrl(QStringLiteral("https://example.com/"))), std::nullopt);
    // The warning must name the refused address, so the text searched for includes it.
    EXPECT_EQ(
        log.count(QStringLiteral("zqFileSecureBookmark creation for https://example.com/ failed: "), MuraLog::Warning),
        1);
}
