#include "ModelFixture.h"

#include "model/AttributeKeys.h"
#include "model/SourceSchema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace modeltest;

namespace {

QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

using SourceRecord = ModelTest;

// The folder comes from the bookmark, else from the path; once resolved it stays for the run.
TEST_F(SourceRecord, TheFolderComesFromTheBookmarkElseThePathAndIsKept)
{
    const struct
    {
        const char* name;
        QString pattern; // as stored; null: none
        const char* path;
        const char* folder; // "": none
    } cases[] = {
        {"bookmark before path", base64(QStringLiteral("/tmp/scans")), "/tmp/elsewhere", "/tmp/scans"},
        {"path without bookmark", QString(), "/tmp/inbox", "/tmp/inbox"},
        {"pattern that is no base64", QStringLiteral("%%%"), "/tmp/inbox", "/tmp/inbox"},
        {"bookmark of another system", base64(QStringLiteral("relative/path")), "/tmp/inbox", ""},
        {"neither", QString(), nullptr, ""},
    };
    for (const auto& c : cases) {
        SourceSchema* source = newRecord<SourceSchema>(QString::fromLatin1(c.name));
        ASSERT_TRUE(source);
        if (!c.pattern.isNull())
            source->setValue(attr::pattern, c.pattern);
        if (c.path)
            source->setValue(attr::folderPath, QString::fromLatin1(c.path));
        EXPECT_EQ(source->folderURL().toLocalFile(), QString::fromLatin1(c.folder)) << c.name;
    }

    SourceSchema* moved = newRecord<SourceSchema>(QStringLiteral("moved"));
    moved->setValue(attr::pattern, base64(QStringLiteral("/tmp/first")));
    EXPECT_EQ(moved->folderURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/first")));
    moved->setValue(attr::pattern, base64(QStringLiteral("/tmp/second")));
    moved->setValue(attr::folderPath, QStringLiteral("/tmp/second"));
    EXPECT_EQ(moved->folderURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/first")));
    // A record whose folder could not be resolved is tried again.
    SourceSchema* late = newRecord<SourceSchema>(QStringLiteral("late"));
    EXPECT_TRUE(late->folderURL().isEmpty());
    late->setValue(attr::folderPath, QStringLiteral("/tmp/late"));
    EXPECT_EQ(late->folderURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/late")));
}

TEST_F(SourceRecord, ImageAndSubTitle)
{
    const struct
    {
        int mode;
        const char* image;
    } modes[] = {{0, "Files"}, {1, "Mail"}, {2, "Folder"}, {7, "Folder"}};
    for (const auto& m : modes) {
        SourceSchema* source = newRecord<SourceSchema>();
        source->setValue(attr::mode, qint64(m.mode));
        EXPECT_EQ(source->image(), QString::fromLatin1(m.image)) << m.mode;
    }

    SourceSchema* home = newRecord<SourceSchema>();
    home->setValue(attr::folderPath, QDir::homePath() + QStringLiteral("/Documents/Scans"));
    EXPECT_EQ(home->subTitle(), QStringLiteral("~/Documents/Scans"));
    SourceSchema* outside = newRecord<SourceSchema>();
    outside->setValue(attr::folderPath, QStringLiteral("/srv/scans"));
    EXPECT_EQ(outside->subTitle(), QStringLiteral("/srv/scans"));
    EXPECT_EQ(newRecord<SourceSchema>()->subTitle(), QString());
}

// Files may be removed after their import when the record says so, or from a folder that holds
// nothing visible.
TEST_F(SourceRecord, CanDeleteAfterImport)
{
    QTemporaryDir root;
    const auto folder = [&](const char* name, QStringList files) {
        const QString path = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        for (const QString& file : files) {
            QFile f(path + u'/' + file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return path;
    };
    const struct
    {
        const char* name;
        QString path;
        bool deleteAfterImport;
        bool expected;
    } cases[] = {
        {"only a hidden file", folder("hidden", {QStringLiteral(".DS_Store")}), false, true},
        {"empty", folder("empty", {}), false, true},
        {"a visible file", folder("visible", {QStringLiteral("scan.pdf")}), false, false},
        {"a visible file, asked to delete", folder("asked", {QStringLiteral("scan.pdf")}), true, true},
        {"a missing folder", root.filePath(QStringLiteral("missing")), false, false},
        {"a file, not a folder", folder("file", {QStringLiteral("x")}) + QStringLiteral("/x"), false, false},
    };
    for (const auto& c : cases) {
        SourceSchema* source = newRecord<SourceSchema>();
        source->setValue(attr::folderPath, c.path);
        source->setValue(attr::deleteAfterImport, c.deleteAfterImport);
        EXPECT_EQ(source->canDeleteAfterImport(), c.expected) << c.name;
    }
}

// This computer's records, active or not; neither deleted ones nor those of other computers.
TEST_F(SourceRecord, AllOfThisComputer)
{
    SourceSchema* active = newRecord<SourceSchema>(QStringLiteral("active"));
    active->setValue(attr::active, true);
    SourceSchema* inactive = newRecord<SourceSchema>(QStringLiteral("inactive"));
    inactive->setValue(attr::active, false);
    newRecord<SourceSchema>(QStringLiteral("deleted"))->setZqIsDeleted(true);
    newRecord<SourceSchema>(QStringLiteral("elsewhere"))->setValue(attr::did, QStringLiteral("another computer"));
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    QStringList titles;
    for (SourceSchema* source : SourceSchema::zqAllActiveWithMoc(moc.get()))
        titles.append(source->title());
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("active"), QStringLiteral("inactive")}));
    EXPECT_TRUE(SourceSchema::zqAllActiveWithMoc(nullptr).isEmpty());
}
