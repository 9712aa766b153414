// The Edit menu of the library window: undo and redo of record changes, the keys of the list, and
// the commands going to the text field that has the focus.
#include "window/EditCommands.h"
#include "window/DocumentListModel.h"
#include "window/LibraryWindow.h"
#include "window/MainViewController.h"

#include "../library/LibraryFixture.h"

#include "store/Predicate.h"

#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace {

class EditCommandsTest : public librarytest::LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        for (const char* key : {"QYOutlineSelection", "QYOutlineExpansionArray"})
            UserDefaults::standard().removeObject(QString::fromLatin1(key));
        library = open(computerA);
        ASSERT_TRUE(library);
        ManagedObjectContext* moc = library->moc().get();
        for (const char* title : {"Alpha", "Beta", "Gamma"})
            DocumentSchema::zqMakeDocumentSchema(moc)->setValue(QStringLiteral("title"), QString::fromLatin1(title));
        ASSERT_TRUE(moc->zqSaveAndHandleError());
        // What the documents' making left: the user's steps start here.
        testsupport::pumpFor(20);
        moc->undoManager()->removeAllActions();

        window = std::make_unique<LibraryWindow>(library->moc(), QHash<int, QStringList>{});
        window->finishLoading();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return QApplication::activeWindow() == window.get(); }));
        ASSERT_TRUE(settled());
        edit = window->findChild<EditCommands*>();
        ASSERT_TRUE(edit);
    }
    void TearDown() override
    {
        window.reset();
        library->close();
        LibraryFixture::TearDown();
    }

    bool settled()
    {
        return testsupport::pumpUntil([&] {
            return window->controller()->treesApplied() > 0 && !window->controller()->isBuilding()
                   && !window->documents()->isLoading();
        });
    }

    DocumentSchema* document(const QString& title)
    {
        for (int row = 0; row < window->documents()->rowCount(); ++row)
            if (window->documents()->rowAt(row)->value(QStringLiteral("title")).toString() == title)
                return BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), window->documents()->uidAt(row));
        return nullptr;
    }

    void selectTitled(const QString& title)
    {
        for (int row = 0; row < window->documents()->rowCount(); ++row)
            if (window->documents()->rowAt(row)->value(QStringLiteral("title")).toString() == title)
                window->documentList()->selectRow(row);
    }

    // The documents of the list that are in the trash, by title.
    QStringList trashed()
    {
        QStringList titles;
        for (ManagedObject* doc : library->moc()->zqFetch(QStringLiteral("DocumentSchema"),
                                                          Predicate::withFormat(QStringLiteral("archived == TRUE"))))
            titles.append(doc->value(QStringLiteral("title")).toString());
        titles.sort();
        return titles;
    }

    QYTabrinoLibraryPtr library;
    std::unique_ptr<LibraryWindow> window;
    EditCommands* edit = nullptr;
};

} // namespace

// A change of a record is taken back by Undo and brought back by Redo, each saved at once; the
// menu names the step it would undo.
TEST_F(EditCommandsTest, UndoAndRedoTakeBackAndBringBackARecordChange)
{
    DocumentSchema* alpha = document(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha);
    window->documentList()->setFocus();
    EXPECT_FALSE(edit->canPerform(EditCommands::Undo));

    alpha->setValue(QStringLiteral("title"), QStringLiteral("Alpha corrected"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    testsupport::pumpFor(20); // the step of this event closes
    ASSERT_TRUE(edit->canPerform(EditCommands::Undo));

    QTest::keyClick(window->documentList(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(alpha->value(QStringLiteral("title")).toString(), QStringLiteral("Alpha"));
    EXPECT_FALSE(library->moc()->hasChanges()); // saved
    EXPECT_TRUE(edit->canPerform(EditCommands::Redo));

    EXPECT_TRUE(edit->perform(EditCommands::Redo));
    EXPECT_EQ(alpha->value(QStringLiteral("title")).toString(), QStringLiteral("Alpha corrected"));
    EXPECT_FALSE(library->moc()->hasChanges());

    QMenu menu;
    edit->fillMenu(&menu);
    QStringList titles;
    for (QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("-"),
                                   QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                                   QStringLiteral("Delete"), QStringLiteral("Select All")}));
}

// The Delete key of the list moves the selected documents to the trash, and Undo takes them out
// again; Select All selects every listed document.
TEST_F(EditCommandsTest, DeleteMovesTheSelectionToTheTrashAndUndoBringsItBack)
{
    window->documentList()->setFocus();
    selectTitled(QStringLiteral("Beta"));
    ASSERT_EQ(window->selectedUids().size(), 1);
    QTest::keyClick(window->documentList(), Qt::Key_Delete);
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("Beta")});
    testsupport::pumpFor(20);

    EXPECT_TRUE(edit->perform(EditCommands::Undo));
    EXPECT_TRUE(trashed().isEmpty());
    // The list fetches the restored document again after the store's change arrives; rows fetched
    // before the undo's save do not count as settled.
    ASSERT_TRUE(settled());
    ASSERT_EQ(window->documents()->rowCount(), 3);

    window->documentList()->setFocus();
    QTest::keyClick(window->documentList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->selectedUids().size(), 3);
    EXPECT_TRUE(edit->canPerform(EditCommands::Copy));
    EXPECT_FALSE(edit->canPerform(EditCommands::Cut)); // documents are not cut
}

// With the focus in a text field the commands edit its text: Delete removes the selected text and
// no document, Undo takes back the typing and not a record's change.
TEST_F(EditCommandsTest, ATextFieldWithTheFocusGetsTheCommands)
{
    DocumentSchema* alpha = document(QStringLiteral("Alpha"));
    alpha->setValue(QStringLiteral("title"), QStringLiteral("Alpha corrected"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    testsupport::pumpFor(20);
    selectTitled(QStringLiteral("Gamma"));

    QLineEdit* search = window->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("gam"));
    EXPECT_TRUE(edit->perform(EditCommands::SelectAll));
    EXPECT_EQ(search->selectedText(), QStringLiteral("gam"));
    EXPECT_TRUE(edit->perform(EditCommands::Copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("gam"));
    EXPECT_TRUE(edit->perform(EditCommands::Delete));
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(trashed(), QStringList());

    EXPECT_TRUE(edit->perform(EditCommands::Undo));
    EXPECT_EQ(search->text(), QStringLiteral("gam"));
    EXPECT_EQ(alpha->value(QStringLiteral("title")).toString(), QStringLiteral("Alpha corrected"));
    search->end(false);
    EXPECT_TRUE(edit->perform(EditCommands::Paste));
    EXPECT_EQ(search->text(), QStringLiteral("gamgam"));
}
