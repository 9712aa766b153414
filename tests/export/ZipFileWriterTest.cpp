// The archive made entry by entry: what it holds once committed, an entry that cannot be read, and
// nothing at the target when it is not committed or cannot be written.
#include "export/ZipFileWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <zip.h>

namespace {

// The entries of the archive by name: a file's bytes, or "/" for a folder; nothing when it does
// not open.
std::optional<QMap<QString, QByteArray>> entriesOf(const QString& path)
{
    int error = 0;
    // Opened read-only, so looking at the archive cannot change it or create one where none
    // exists.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return std::nullopt;
    QMap<QString, QByteArray> entries;
    for (zip_int64_t i = 0, n = zip_get_num_entries(archive, 0); i < n; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // The name belongs to the open archive, so it is copied before zip_close().
        const QString name = QString::fromUtf8(stat.name);
        // Zip marks a folder by the slash at the end of its name. There are no bytes to read, so a
        // marker stands in for them.
        if (name.endsWith(u'/')) {
            entries.insert(name, "/");
            continue;
        }
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // A short read gives a marker instead of a buffer padded with zeros, so a comparison fails
        // with a clear reason.
        entries.insert(name, read == zip_int64_t(stat.size) ? bytes : QByteArray("unreadable"));
    }
    zip_close(archive);
    return entries;
}

// A failed assertion leaves just this helper, and the calling test goes on. The file is closed on
// return, so the bytes are on disk for the caller.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Also shows that an entry which cannot be added is refused on its own: the two failing calls
// return false, yet the commit succeeds and the archive holds the other three.
TEST(ZipFileWriter, HoldsFilesFromWhereTheyAreBytesAndFoldersOnceCommitted)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("invoice.pdf"));
    write(source, QByteArray("%PDF-1.4 ").repeated(1000));
    const QString target = dir.filePath(QStringLiteral("Export.zip"));
    {
        ZipFileWriter archive(target);
        ASSERT_TRUE(archive.ok());
        EXPECT_TRUE(archive.addFile(QStringLiteral("a/Rechnung März.pdf"), source));
        EXPECT_TRUE(archive.addBytes(QStringLiteral("a/booking.xml"), "<booking/>"));
        EXPECT_TRUE(archive.addFolder(QStringLiteral("empty/")));
        EXPECT_FALSE(archive.addFile(QStringLiteral("gone.pdf"), dir.filePath(QStringLiteral("gone.pdf"))))
            << "a file that is not there";
        EXPECT_FALSE(archive.addFile(QStringLiteral("folder.pdf"), dir.path())) << "a folder is no file";
        EXPECT_FALSE(QFile::exists(target)) << "nothing at the target before the commit";
        ASSERT_TRUE(archive.commit());
        // A commit uses the writer up, so ok() turns false even after success.
        EXPECT_FALSE(archive.ok());
    }
    const auto entries = entriesOf(target);
    ASSERT_TRUE(entries);
    // The keys come sorted from the map, capitals before small letters, so this says nothing about
    // the order inside the archive.
    EXPECT_EQ(entries->keys(), (QStringList{QStringLiteral("a/Rechnung März.pdf"), QStringLiteral("a/booking.xml"),
                                            QStringLiteral("empty/")}));
    EXPECT_EQ(entries->value(QStringLiteral("a/Rechnung März.pdf")), QByteArray("%PDF-1.4 ").repeated(1000));
    EXPECT_EQ(entries->value(QStringLiteral("a/booking.xml")), QByteArray("<booking/>"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("Export.zip"), QStringLiteral("invoice.pdf")}))
        << "no partial file left beside it";
}

TEST(ZipFileWriter, ReplacesAnEarlierArchiveOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Export.zip"));
    write(target, "the earlier archive");
    {
        // The scope ends the writer's life without a commit, which has to discard its work and its
        // partial file.
        ZipFileWriter archive(target);
        EXPECT_TRUE(archive.addBytes(QStringLiteral("new.txt"), "new"));
    } // let go without a commit
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("the earlier archive"));
    earlier.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Export.zip")});

    ZipFileWriter archive(target);
    EXPECT_TRUE(archive.addBytes(QStringLiteral("new.txt"), "new"));
    ASSERT_TRUE(archive.commit());
    // The new archive replaces the old file as a whole. Nothing of the earlier content is merged
    // in.
    EXPECT_EQ(entriesOf(target), (QMap<QString, QByteArray>{{QStringLiteral("new.txt"), "new"}}));
}

// The folder of the target does not exist. The result of adding an entry is ignored on purpose,
// because the commit is where the failure has to be reported.
TEST(ZipFileWriter, AnArchiveThatCannotBeWrittenFailsAtItsCommit)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("missing/Export.zip"));
    ZipFileWriter archive(target);
    (void)archive.addBytes(QStringLiteral("a.txt"), "a");
    EXPECT_FALSE(archive.commit());
    EXPECT_FALSE(archive.commit()) << "nor a second time";
    // The missing folder must not be created along the way either.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
