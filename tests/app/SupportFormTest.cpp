/*
 * Checks what a support request contains and how it is packed. Prepared content, the library's
 * change log and the preferences are examined as values, while zip archives are written to a
 * temporary folder and listed with the system's unzip. The last test opens the real window and
 * types into its message field, so it needs a display on which a window can become active.
 */
#include "app/SupportForm.h"
#include "app/SupportFormWindow.h"

#include "foundation/UserDefaults.h"
#include "kit/QYTextEditorField.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns the sorted entry names of an archive. The bytes are written to check.zip in the given
// folder, replacing an earlier one, so callers must not keep a file of that name there. It uses
// EXPECT because ASSERT works only in functions that return void.
QStringList zipEntries(const QByteArray& zip, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("check.zip"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zip);
    // Unzip runs as a separate process and would miss bytes still in this file's buffer.
    file.close();
    QProcess list;
    // The option -Z1 prints bare names, one to a line, which is what the split below relies on.
    list.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-Z1"), path});
    EXPECT_TRUE(list.waitForFinished());
    QStringList entries = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    entries.sort();
    return entries;
}

TEST(SupportFormTest, TheLibraryZipHoldsTheChangeLogOnlyWithShortNames)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Books.papyrant"));
    // One file outside any folder, one of the change log and one asset; the asset is the one that
    // must not be packed.
    for (const char* file : {"info.json", "transactions/c1/1/0.dat", "assets/c1/1/1.dat"}) {
        const QString path = package + QLatin1Char('/') + QLatin1String(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const auto zip = SupportForm::libraryLog(package);
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->fileName, QStringLiteral("library.zip"));
    const QStringList entries = zipEntries(zip->data, folder.path());
    // Names start at the package folder and not at the root of the disk, and folders have entries
    // of their own, ending in a slash.
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("Books.papyrant/info.json"), QStringLiteral("Books.papyrant/transactions/"),
                           QStringLiteral("Books.papyrant/transactions/c1/"),
                           QStringLiteral("Books.papyrant/transactions/c1/1/"),
                           QStringLiteral("Books.papyrant/transactions/c1/1/0.dat")}));
    // An empty package path gives no archive at all, not an empty one.
    EXPECT_FALSE(SupportForm::libraryLog(QString()));
}

TEST(SupportFormTest, WhatAnOpeningAttachesAndOffers)
{
    SupportForm::Context plain;
    // The last argument is a function that may add to the metadata; its entry must appear beside
    // those that prepare collects itself, such as the memory size.
    const auto content = SupportForm::prepare(
        plain, false, {}, [](QVariantMap& info) { info.insert(QStringLiteral("App Beta"), QStringLiteral("YES")); });
    EXPECT_EQ(content.subjectTypes, QStringList{QStringLiteral("Support Request")});
    EXPECT_TRUE(content.attachments.isEmpty());
    EXPECT_EQ(content.menu, (QStringList{QStringLiteral("Attach Library"), QStringLiteral("Attach Preferences"),
                                         QStringLiteral("Attach Log Files")}));
    EXPECT_EQ(content.metadata.value(QStringLiteral("App Beta")).toString(), QStringLiteral("YES"));
    EXPECT_TRUE(content.metadata.contains(QStringLiteral("Hardware Memory")));

    SupportForm::Context thread;
    thread.threadId = QStringLiteral("t1");
    thread.attachPrefs = true;
    // A selected document only adds a menu entry, in first place. The single attachment comes from
    // attachPrefs, so the document is not attached unasked.
    const auto answered = SupportForm::prepare(thread, false, {QStringLiteral("/tmp/a.pdf")}, {});
    EXPECT_EQ(answered.menu.first(), QStringLiteral("Attach Selected Documents"));
    ASSERT_EQ(answered.attachments.size(), 1);
    EXPECT_EQ(answered.attachments.first().fileName, QStringLiteral("Preferences.plist"));
}

TEST(SupportFormTest, PreferencesLeaveIdentifiersAndPathsOut)
{
    QTemporaryDir folder;
    // Backed by a file in the temporary folder, so the test neither reads nor changes the user's
    // own settings.
    UserDefaults defaults(folder.filePath(QStringLiteral("d.ini")));
    defaults.setValue(QStringLiteral("cid"), QStringLiteral("secretclientid"));
    defaults.setValue(QStringLiteral("QYPrefLastOpenDocumentURL"), QStringLiteral("file:///home/ada/Books.papyrant"));
    defaults.setValue(QStringLiteral("ReminderPeriod"), 2);
    const QByteArray plist = SupportForm::preferences(defaults).data;
    // Shows that ordinary settings are still written; without it an empty list would pass the two
    // checks below.
    EXPECT_TRUE(plist.contains("ReminderPeriod"));
    EXPECT_FALSE(plist.contains("secretclientid"));
    EXPECT_FALSE(plist.contains("/home/ada"));
}

TEST(SupportFormTest, TheBundleIsOneZipFile)
{
    QTemporaryDir folder;
    SupportForm::Content content;
    content.threadId = QStringLiteral("t9");
    content.metadata.insert(QStringLiteral("App User UID"), QStringLiteral("u1"));
    // The name climbs out of its folder on purpose. In the archive only its last part may remain,
    // as attachments/escape.txt.
    content.attachments << SupportForm::Attachment{QStringLiteral("../../escape.txt"), "data"};
    const QString path = folder.filePath(QStringLiteral("bundle.zip"));
    // The result is false when the bundle was written; the file is opened and listed right after.
    EXPECT_FALSE(SupportForm::saveBundle(content, QStringLiteral("Support Request"), QStringLiteral("Hello"), path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(zipEntries(file.readAll(), folder.path()),
              (QStringList{QStringLiteral("attachments/"), QStringLiteral("attachments/escape.txt"),
                           QStringLiteral("message.txt"), QStringLiteral("metadata.json")}));
}

// The message is a text of several lines: Return starts a new one, Tab moves on to the next field.
TEST(SupportFormTest, TheMessageTakesLinesAndTabMovesOn)
{
    SupportForm::Content content;
    content.body = QStringLiteral("Hello");
    SupportFormWindow window(content, {});
    window.show();
    auto* message = window.findChild<QYTextEditorField*>(QStringLiteral("supportMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Hello"));
    window.activateWindow();
    // A widget gets keyboard focus only in an active window, so the steps below have to wait for
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    message->setFocus();
    // Typing has to continue after "Hello"; with the cursor at the start, the new line would come
    // before it.
    message->moveCursor(QTextCursor::End);
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClicks(message, QStringLiteral("second line"));
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Hello\nsecond line"));
    EXPECT_TRUE(window.isVisible()); // Return did not end the form
    QTest::keyClick(message, Qt::Key_Tab);
    // Tab must leave no character in the text as well as move the focus.
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Hello\nsecond line"));
    EXPECT_FALSE(message->hasFocus());
}

} // namespace
