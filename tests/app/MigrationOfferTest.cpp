/*
 * Checks the offer to convert an old library, from the question box to the opened result, by
 * answering real dialogs. The offer runs modal dialogs that hold up the test, so each answer is
 * armed beforehand with a timer that waits for a dialog of the right type. Cancelling must leave
 * the folder as it was. Agreeing leads through the file panel and the question about replacing,
 * and ends with the path handed to the callback.
 */
#include "OldLibraryMaker.h"

#include "app/MigrationOffer.h"

#include "kit/DarkPalette.h"

#include "sync/SyncInfoFile.h"

#include "support/MainLoop.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the next modal dialog of type T as soon as it is shown.
template <class T>
void whenShown(std::function<void(T*)> answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        // The type and visibility checks let other dialogs pass, so the timer goes on until its
        // own kind is in front.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            // Stopped before answering, because the answer can open further dialogs whose event
            // loops would let this timer fire again.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

TEST(MigrationOfferTest, TheQuestionOffersToMigrateFirst)
{
    const auto box = MigrationOffer::makeQuestion(nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Migrate old library?"));
    EXPECT_TRUE(
        box->informativeText().startsWith(QStringLiteral("Found an old library, do you want to migrate it?\n")));
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Migrate and choose new location"));
    EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::AcceptRole);

    // Pictures for people to look at, light and dark.
    box->show();
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(box->grab().save(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots/migration-question.png")));
    // Palette and style belong to the whole application, so both are put back for the tests that
    // follow. The style is remembered by name because setStyle deletes the one it replaces.
    const QPalette light = QApplication::palette();
    const QString styleName = QApplication::style() ? QApplication::style()->name() : QString();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    // Lets the change of palette reach the box before its picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->grab().save(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots/migration-question-dark.png")));
    QApplication::setPalette(light);
    if (!styleName.isEmpty())
        QApplication::setStyle(QStyleFactory::create(styleName));
}

TEST(MigrationOfferTest, CancellingChangesNothing)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("Old.papyrant"));
    ASSERT_TRUE(OldLibraryMaker::makeSample(old));
    // Taken over the whole folder and not just the library, so a stray file beside it would be
    // noticed too.
    const auto before = folderDigest(dir.path());
    int opened = 0;
    whenShown<QMessageBox>([](QMessageBox* box) { box->reject(); });
    MigrationOffer::askToMigrateOldLibrary(old, [&](const QString&) { ++opened; });
    // Gives a callback that comes late the chance to be counted.
    testsupport::pumpFor(20);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(folderDigest(dir.path()), before);
}

TEST(MigrationOfferTest, AgreeingConvertsIntoThePlaceChosenAndOpensIt)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("Old.papyrant"));
    ASSERT_TRUE(OldLibraryMaker::makeSample(old));
    // Something already at the place: the user agrees to replace it; it goes to the trash.
    const QString target = dir.filePath(QStringLiteral("Converted.papyrant"));
    {
        QFile stale(target);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("an earlier attempt");
    }

    QString proposed;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        box->defaultButton()->click();
        // Each answer arms the one for the dialog after it, as whenShown answers a single dialog
        // and then drops its timer.
        whenShown<QFileDialog>([&](QFileDialog* panel) {
            // Read before another file is selected, which would overwrite the proposal.
            proposed = panel->selectedFiles().value(0);
            // Armed before the panel is accepted, since accepting can bring up this question
            // before the call returns.
            whenShown<QMessageBox>([](QMessageBox* replace) { replace->button(QMessageBox::Yes)->click(); });
            panel->selectFile(target);
            QMetaObject::invokeMethod(panel, "accept");
        });
    });
    QString openedPath;
    MigrationOffer::askToMigrateOldLibrary(old, [&](const QString& path) { openedPath = path; });
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("Old.papyrant"))) << "the old library's folder and name";
    // The dialogs are over when the call returns, but the conversion may still be running, so its
    // callback is awaited.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !openedPath.isEmpty(); }));
    EXPECT_EQ(openedPath, target);
    EXPECT_TRUE(readInfoFile(target));
    // The place held a plain file before, so a folder there shows that it was replaced.
    EXPECT_TRUE(QFileInfo(target).isDir());
    QFile trashed(testsupport::TestFolders::trashFolder() + QStringLiteral("/Converted.papyrant"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), QByteArray("an earlier attempt"));
}

} // namespace
