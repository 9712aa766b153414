#include "foundation/LocalFileSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QStringList names(const QList<FileEntry>& entries)
{
    QStringList result;
    for (const FileEntry& entry : entries)
        result.append(entry.name);
    result.sort();
    return result;
}

} // namespace

TEST(LocalFileSystem, ReadsTellMissingFromTooLargeAndWritesReplaceWholeFiles)
{
    QTemporaryDir dir;
    LocalFileSystem files;
    const QString path = dir.filePath(QStringLiteral("a/b/file.dat"));
    QByteArray data;
    EXPECT_EQ(files.readFile(path, 10, data).error().code, FileErrorCode::notFound);

    EXPECT_EQ(files.writeFileAtomically(path, "x").error().code, FileErrorCode::failed); // no folder yet
    ASSERT_TRUE(files.makeFolders(QFileInfo(path).absolutePath()).ok());
    ASSERT_TRUE(files.writeFileAtomically(path, "first, longer").ok());
    ASSERT_TRUE(files.writeFileAtomically(path, "second").ok());
    ASSERT_TRUE(files.readFile(path, 6, data).ok());
    EXPECT_EQ(data, "second");
    EXPECT_EQ(files.readFile(path, 5, data).error().code, FileErrorCode::tooLarge);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(files.readFile(dir.path(), 10, data).error().code, FileErrorCode::failed); // a folder
    EXPECT_EQ(files.stat(path).size, 6);
    EXPECT_TRUE(files.stat(path).isFile());
}

TEST(LocalFileSystem, RenameReplacesAndRemoveTakesFoldersButNeverWhatALinkLeadsTo)
{
    QTemporaryDir dir;
    LocalFileSystem files;
    const QString from = dir.filePath(QStringLiteral("1.staged"));
    const QString to = dir.filePath(QStringLiteral("1.ready"));
    put(from, "new");
    put(to, "old");
    ASSERT_TRUE(files.rename(from, to).ok());
    EXPECT_FALSE(files.stat(from).exists());
    EXPECT_EQ(files.rename(from, to).error().code, FileErrorCode::notFound);

    const QString kept = dir.filePath(QStringLiteral("kept"));
    put(kept + QStringLiteral("/inside.dat"), "x");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(kept, link));
    EXPECT_TRUE(files.stat(link).isLink);
    EXPECT_TRUE(files.stat(link).isFolder());
    ASSERT_TRUE(files.remove(link).ok());
    EXPECT_FALSE(files.stat(link).exists());
    EXPECT_TRUE(files.stat(kept + QStringLiteral("/inside.dat")).isFile());

    ASSERT_TRUE(files.remove(kept).ok());
    EXPECT_FALSE(files.stat(kept).exists());
    EXPECT_TRUE(files.remove(kept).ok()); // nothing left to remove
}

TEST(LocalFileSystem, ListingsShowHiddenEntriesAndNeverEnterLinkedFolders)
{
    QTemporaryDir dir;
    LocalFileSystem files;
    const QString root = dir.filePath(QStringLiteral("root"));
    put(root + QStringLiteral("/1/0.dat"), "x");
    put(root + QStringLiteral("/.hidden"), "x");
    put(dir.filePath(QStringLiteral("outside/secret.dat")), "x");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), root + QStringLiteral("/elsewhere")));

    EXPECT_EQ(names(files.list(root, ListDepth::children)),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("1"), QStringLiteral("elsewhere")}));
    const QList<FileEntry> all = files.list(root, ListDepth::everything);
    EXPECT_EQ(names(all), (QStringList{QStringLiteral(".hidden"), QStringLiteral("1"), QStringLiteral("1/0.dat"),
                                       QStringLiteral("elsewhere")}));
    const auto linked = std::find_if(all.cbegin(), all.cend(),
                                     [](const FileEntry& e) { return e.name == QStringLiteral("elsewhere"); });
    ASSERT_NE(linked, all.cend());
    EXPECT_TRUE(linked->stat.isLink);
    EXPECT_TRUE(files.list(dir.filePath(QStringLiteral("missing")), ListDepth::everything).isEmpty());
}
