// The files that register the program with the desktop agree with what the program serves.

#include "app/AppIdentity.h"
#include "support/MainLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDesktop = QStringLiteral(PAPYRANT_SOURCE_DIR "/resources/desktop/");

QStringList desktopEntry(const QString& key)
{
    QFile file(kDesktop + AppIdentity::kApplicationId + QStringLiteral(".desktop"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    bool inEntry = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

TEST(DesktopFilesTest, TheDesktopFileNamesEverySchemeAndType)
{
    const QStringList types = desktopEntry(QStringLiteral("MimeType"));
    for (const QString& scheme : AppIdentity::kUrlSchemes)
        EXPECT_TRUE(types.contains(QStringLiteral("x-scheme-handler/") + scheme)) << scheme.toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("application/x-papyrant-library")));
    EXPECT_TRUE(types.contains(QStringLiteral("application/x-papyrant-import-package")));
    EXPECT_TRUE(types.contains(QStringLiteral("application/x-papyrant-import")));
    EXPECT_EQ(desktopEntry(QStringLiteral("Exec")), QStringList{QStringLiteral("papyrant %U")});
    EXPECT_EQ(desktopEntry(QStringLiteral("DBusActivatable")), QStringList{QStringLiteral("true")});
    // A type another program views would make Papyrant the desktop's default for it.
    EXPECT_FALSE(types.contains(QStringLiteral("application/pdf")));
    EXPECT_FALSE(types.contains(QStringLiteral("inode/directory")));
}

// A library is a folder: the file managers' actions for folders named like one open it.
TEST(DesktopFilesTest, TheFileManagersOpenALibraryFolderWithPapyrant)
{
    for (const char* name : {"papyrant-library.nautilus-action", "papyrant-library.servicemenu.desktop"}) {
        QFile file(kDesktop + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains("inode/directory;")) << name;
        EXPECT_TRUE(text.contains("\nExec=papyrant %f\n")) << name;
    }
    QFile action(kDesktop + QStringLiteral("papyrant-library.nautilus-action"));
    ASSERT_TRUE(action.open(QIODevice::ReadOnly));
    EXPECT_TRUE(action.readAll().contains("\nBasenames=*." + AppIdentity::kLibraryExtension.toUtf8() + ";\n"));
}

// Both desktop files are valid for the desktop's own checker.
TEST(DesktopFilesTest, TheDesktopFilesAreValid)
{
    for (const QString& id : {AppIdentity::kApplicationId, AppIdentity::kShareApplicationId}) {
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {kDesktop + id + QStringLiteral(".desktop")});
        ASSERT_TRUE(validate.waitForFinished(testsupport::kWaitLimitMs));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}

TEST(DesktopFilesTest, TheMimeTypesAreReadByTheDesktopsDatabase)
{
    QFile xml(kDesktop + AppIdentity::kApplicationId + QStringLiteral(".xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    EXPECT_TRUE(text.contains("<glob pattern=\"*." + AppIdentity::kLibraryExtension.toUtf8() + "\"/>"));
    EXPECT_TRUE(text.contains("<glob pattern=\"*." + AppIdentity::kImportPackageExtension.toUtf8() + "\"/>"));
    EXPECT_TRUE(text.contains("<glob pattern=\"*." + AppIdentity::kImportFileExtension.toUtf8() + "\"/>"));

    QTemporaryDir mime;
    QDir().mkpath(mime.filePath(QStringLiteral("packages")));
    ASSERT_TRUE(QFile::copy(xml.fileName(), mime.filePath(QStringLiteral("packages/papyrant.xml"))));
    QProcess update;
    update.start(QStringLiteral("update-mime-database"), {mime.path()});
    ASSERT_TRUE(update.waitForFinished(testsupport::kWaitLimitMs));
    EXPECT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
    QFile globs(mime.filePath(QStringLiteral("globs2")));
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(globs.readAll().contains("application/x-papyrant-library:*.papyrant"));
}

} // namespace

TEST(DesktopFilesTest, TheShareProgramIsNeverTheDesktopsDefault)
{
    const QString entry = kDesktop + AppIdentity::kShareApplicationId + QStringLiteral(".desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\nExec=papyrant-share %U\n"));
    // A program that names a type becomes its default where the user has chosen none: the share
    // program names none, and the file managers' "Send to Papyrant" actions offer it.
    EXPECT_FALSE(text.contains("MimeType="));
    // The application is the share program's identifier without its last component.
    EXPECT_TRUE(AppIdentity::kShareApplicationId.startsWith(AppIdentity::kApplicationId + QLatin1Char('.')));
    EXPECT_EQ(AppIdentity::kShareApplicationId.count(QLatin1Char('.')),
              AppIdentity::kApplicationId.count(QLatin1Char('.')) + 1);
}
