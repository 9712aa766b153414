/*
 * Drives the share menu of a library window and checks what leaves the program: the arguments
 * given to the mail program, the file list on the clipboard, and the calls to commands plugged in
 * from outside. The fixture puts a script named xdg-email at the front of PATH, so triggering the
 * mail item ends in a text file that can be read back. A window test first adds its documents,
 * then sets expectedRows to their number, and only then calls showWindow, which waits for the list
 * to reach that count. The last test needs no library and checks the argument list alone.
 */
#include "window/DocumentSharing.h"
#include "window/DocumentListModel.h"
#include "window/LibraryWindow.h"

#include "../library/LibraryFixture.h"

#include "support/MainLoop.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "foundation/FileUtils.h"
#include "foundation/Localization.h"

#include "TranslationTable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTableView>

using namespace librarytest;

namespace {

// Compares the shown text exactly, so the name must be in the wording the menu was built with:
// "Report…" with one ellipsis character under the English table, "Report..." with three dots when
// no table is installed. Gives null when nothing matches.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class DocumentSharingTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        // The desktop's mail program, as a stand-in that writes down how it was called.
        bin = root.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        record = root.filePath(QStringLiteral("xdg-email.args"));
        QFile script(bin + QStringLiteral("/xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes one argument per line to a temporary file and then renames it to the record. The
        // test waits only for the record to exist, so without the rename it could read a
        // half-written list.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = qgetenv("PATH");
        // The script's directory goes first to win over an installed xdg-email. The old value
        // stays behind it because the script itself finds mv through PATH.
        qputenv("PATH", bin.toUtf8() + ':' + path);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so later tests would still find the script
        // if PATH were not put back.
        qputenv("PATH", path);
        window.reset();
        // TearDown also runs after a failed assertion in SetUp, when there may be no library to
        // close.
        if (library)
            library->close();
        LibraryFixture::TearDown();
    }
    void showWindow()
    {
        window = std::make_unique<LibraryWindow>(library, QHash<int, QStringList>{});
        window->finishLoading();
        window->show();
        // Rows arrive through the event loop after the window is shown. With expectedRows left at
        // 0 the wait could end before any row is there.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return window->documents()->rowCount() == expectedRows; }));
    }
    DocumentSchema* documentOf(const QString& uid)
    {
        return BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), uid);
    }
    // A document without a file.
    QString addEntry(const QString& title)
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        doc->setValue(QStringLiteral("title"), title);
        EXPECT_TRUE(library->moc()->zqSaveAndHandleError());
        return doc->uid();
    }

    QYTabrinoLibraryPtr library;
    std::unique_ptr<LibraryWindow> window;
    QString bin;
    QString record;
    QByteArray path;
    int expectedRows = 0;
};

} // namespace

TEST_F(DocumentSharingTest, TheCopiesGoToTheMailProgramUnderTheirExportNames)
{
    // The umlaut, spaces, semicolon and quotes make the export name differ from a plain ASCII
    // title, and the copy's name is compared with that export name further down.
    const QString first = addDocument(*library, QStringLiteral("Rechnung Büro 2024-05"), pdfBytes("first"));
    const QString second = addDocument(*library, QStringLiteral("Bon; Tankstelle \"Nord\""), pdfBytes("second"));
    addEntry(QStringLiteral("Nur ein Eintrag")); // no file: left out
    expectedRows = 3;
    showWindow();

    // Nothing selected: every listed document is shared. The menu as a user sees it, in English.
    window->setExportCommands({[](const QStringList&) {}, [](const QStringList&) {}});
    // Empty functions are enough: what counts is that a command is provided, which makes its item
    // enabled.
    window->setDocumentOutput({[](const QStringList&) {}, [](const QStringList&) {}});
    // The table is needed only while makeShareMenu sets the texts. The actions keep them, so the
    // lookups below still use the English names after the table is removed.
    Localization::installTable(translationTable("en"));
    const QStringList uids = window->currentUids();
    ASSERT_EQ(uids.size(), 3);
    QMenu* menu = window->makeShareMenu(uids, window.get());
    Localization::installTable({});
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Export…"), QStringLiteral("Report…"),
                                   QStringLiteral("Print Documents…"), QStringLiteral("Print Documents Formatted…"),
                                   QStringLiteral("-"), QStringLiteral("Send by E-Mail…"), QStringLiteral("Open With…"),
                                   QStringLiteral("Copy Files")}));
    for (QAction* action : menu->actions().mid(0, 4))
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    // popup returns at once where exec would block, so the test can go on to take the picture.
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    testsupport::pumpFor(100);
    const QString shots = QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    menu->grab().save(shots + QStringLiteral("/share-menu.png"));
    menu->hide();

    actionNamed(menu, QStringLiteral("Send by E-Mail…"))->trigger();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return QFile::exists(record); }));
    const QStringList arguments = QString::fromUtf8(readAll(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two documents with files give two pairs of "--attach" and a path. The entry without a file
    // adds nothing.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], QStringLiteral("--attach"));
    EXPECT_EQ(arguments[2], QStringLiteral("--attach"));
    const QString tmp = *library->getTmpFolder();
    int i = 1;
    // The paths stand at the odd places: the first document's at 1, the second's at 3.
    for (const QString& uid : {first, second}) {
        const QString copy = arguments[i];
        i += 2;
        DocumentSchema* doc = documentOf(uid);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(copy.startsWith(tmp + QLatin1Char('/'))) << copy.toStdString();
        EXPECT_EQ(QFileInfo(copy).fileName(),
                  zqGetLastPathComponent(doc->promisedFileNameTorso()).value_or(QString()) + QStringLiteral(".pdf"));
        EXPECT_EQ(readAll(copy), pdfBytes(uid == first ? "first" : "second"));
    }

    // The clipboard gets the same files as a file list.
    actionNamed(menu, QStringLiteral("Copy Files"))->trigger();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->urls().size(), 2);
    EXPECT_EQ(clip->urls()[0].toLocalFile(), arguments[1]);
    // File managers read this format as the action on the first line and the file URLs after it.
    EXPECT_TRUE(clip->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));
    delete menu;
}

TEST_F(DocumentSharingTest, OwnCommandsActOnTheListAndNoFilesIsSaid)
{
    addEntry(QStringLiteral("Ohne Datei"));
    const QString withFile = addDocument(*library, QStringLiteral("Mit Datei"), pdfBytes("x"));
    expectedRows = 2;
    showWindow();
    QStringList reported;
    window->setDocumentOutput({[&](const QStringList& uids) { reported = uids; }, {}});

    // Only the document without a file chosen: the user is told, nothing is shared.
    QStringList without = window->currentUids();
    without.removeAll(withFile);
    EXPECT_FALSE(window->makeShareMenu(without, window.get()));
    QMessageBox* box = window->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("No documents to share"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Please select documents to share."));
    box->close();

    // An own command runs once the menu has closed, on what the list chooses itself; commands the
    // program did not provide are offered disabled.
    QMenu* menu = window->makeShareMenu(window->currentUids(), window.get());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(actionNamed(menu, QStringLiteral("Print Documents..."))->isEnabled());
    actionNamed(menu, QStringLiteral("Report..."))->trigger();
    // Triggering only schedules the command, so nothing has been reported until the event loop
    // runs.
    EXPECT_TRUE(reported.isEmpty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !reported.isEmpty(); }));
    // With nothing selected the current uids are the whole list, so the command also gets the
    // document without a file, unlike the mail program.
    EXPECT_EQ(reported, window->currentUids());
    delete menu;
}

TEST(DocumentSharingStatic, TheMailProgramGetsEachFileAsAnAttachment)
{
    // Each path is a list element of its own, so the space and the shell syntax must come through
    // unchanged, with no quoting added.
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/$(rm -rf ~).pdf"))};
    EXPECT_EQ(DocumentSharing::emailArguments(files),
              (QStringList{QStringLiteral("--attach"), QStringLiteral("/tmp/a b.pdf"), QStringLiteral("--attach"),
                           QStringLiteral("/tmp/$(rm -rf ~).pdf")}));
}
