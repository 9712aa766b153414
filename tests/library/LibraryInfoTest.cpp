/*
 * Checks what LibraryInfo reports about a library: its counts, creation date and package size, and
 * how byte numbers turn into readable text. The package test builds a small folder tree on disk
 * and measures it, while the text rules are checked from a table. Size texts depend on the default
 * locale, which is shared by the whole process, so the tests that compare formatted numbers switch
 * it to US English and put the system locale back at the end.
 */
#include "library/LibraryInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates missing parent folders first, because opening a file for writing does not. A failed
// assertion leaves just this helper and not the calling test.
void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

TEST(LibraryInfoTest, LibraryWithoutPackage)
{
    // With an empty path, date and size both read "n/a", while the counts 12 and 3 pass through.
    const QVariantMap info = LibraryInfo::libraryInfo({12, QString(), 3});
    EXPECT_EQ(info.value(QStringLiteral("count")).toLongLong(), 12);
    EXPECT_EQ(info.value(QStringLiteral("cdate")).toString(), QStringLiteral("n/a"));
    EXPECT_EQ(info.value(QStringLiteral("size")).toString(), QStringLiteral("n/a"));
    EXPECT_EQ(info.value(QStringLiteral("ofolders")).toLongLong(), 3);
}

TEST(LibraryInfoTest, SizeCountsVisibleRegularFilesOnly)
{
    QTemporaryDir root;
    const QString package = root.filePath(QStringLiteral("Lib.papyrant"));
    writeFile(package + QStringLiteral("/info.json"), 300);
    writeFile(package + QStringLiteral("/assets/c1/1/1.dat"), 1200);
    writeFile(package + QStringLiteral("/.DS_Store"), 5000);        // hidden file
    writeFile(package + QStringLiteral("/.sync/cache/blob"), 7000); // below a hidden folder
    writeFile(package + QStringLiteral("/assets/.tmp/part"), 9000);
    // Far larger than the rest, so following the link to it would show clearly in the sum.
    writeFile(root.filePath(QStringLiteral("outside")), 100000);
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside")), package + QStringLiteral("/link")));
    // 300 + 1200: the hidden file, both files below hidden folders and the link target are left
    // out.
    EXPECT_EQ(LibraryInfo::packageSize(package), 1500);

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QVariantMap info = LibraryInfo::libraryInfo({0, package, 0});
    // 1500 bytes are 1.5 KB at 1000 bytes each, rounded up to 2.
    EXPECT_EQ(info.value(QStringLiteral("size")).toString(), QStringLiteral("2 KB"));
    EXPECT_EQ(info.value(QStringLiteral("ofolders")).toLongLong(), 0);
    // The date text is the same whatever the user's language.
    if (QFileInfo(package).birthTime().isValid())
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} \\d{1,2}, \\d{4}$"))
                        .match(info.value(QStringLiteral("cdate")).toString())
                        .hasMatch())
            << info.value(QStringLiteral("cdate")).toString().toStdString();
    else
        EXPECT_FALSE(info.contains(QStringLiteral("cdate")));

    // An existing folder without files has a real size of zero, which differs from the "n/a" of a
    // library without a package.
    const QString empty = root.filePath(QStringLiteral("Empty.papyrant"));
    QDir().mkpath(empty);
    EXPECT_EQ(LibraryInfo::libraryInfo({0, empty, 0}).value(QStringLiteral("size")).toString(),
              QStringLiteral("Zero KB"));
    EXPECT_EQ(LibraryInfo::libraryInfo({0, root.filePath(QStringLiteral("gone")), 0})
                  .value(QStringLiteral("cdate"))
                  .toString(),
              QStringLiteral("n/a"));
    QLocale::setDefault(QLocale::system());
}

TEST(LibraryInfoTest, FileSizeText)
{
    // Units step by 1000. KB are whole numbers with a minimum of 1 for a non-empty size, MB keep
    // one decimal (1.55 becomes 1.6), GB keep two, and trailing zeros are dropped.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {1'000'000, "1 MB"},
        {1'550'000, "1.6 MB"},
        {999'000'000, "999 MB"},
        {1'000'000'000, "1 GB"},
        {2'250'000'000, "2.25 GB"},
        {1'234'500'000'000, "1,234.5 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryInfo::fileSizeText(c.bytes).toStdString(), c.text) << c.bytes;
    QLocale::setDefault(QLocale::system());
}

} // namespace
