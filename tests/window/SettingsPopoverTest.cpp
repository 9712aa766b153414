/*
 * Exercises the popover that edits, archives or deletes the record behind a source row. The
 * fixture opens a library with one contact, one category and one tag, and the tests drive the
 * popover's own fields and buttons, then read the records back through the context. At most one
 * popover is shown at a time, and SettingsPopover::shown() gives it. The later tests go through a
 * real library window, where a notification or the hover button opens the popover.
 */
#include "window/SettingsPopover.h"
#include "window/LibraryWindow.h"
#include "window/MainViewController.h"
#include "window/SourceRowActionButton.h"
#include "window/SourceTreeModel.h"

#include "../library/LibraryFixture.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/TagSchema.h"

#include "foundation/Notifications.h"

#include "kit/ZqLazyTextField.h"
#include <QApplication>
#include <QDir>
#include <QFocusEvent>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include <sqlite3.h>

namespace {

class SettingsPopoverTest : public librarytest::LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        // A borrowed pointer: it is used only while library is held open.
        moc = library->moc().get();
        // The tests keep uids rather than record pointers and look the record up again for each
        // check.
        contact = BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, QStringLiteral("Acme"))->uid();
        category = BaseSchema::zqCreateRecord<CategorySchema>(moc, {}, QStringLiteral("Rent"))->uid();
        tag = BaseSchema::zqCreateRecord<TagSchema>(moc, {}, QStringLiteral("Travel"))->uid();
        // Saved up front, so a later hasChanges() speaks only of what the popover did.
        ASSERT_TRUE(moc->zqSaveAndHandleError());
        host.resize(800, 500);
        host.show();
    }
    void TearDown() override
    {
        // The popover works on the library's context, so it is closed and pending events are run
        // before the library goes away.
        if (SettingsPopover* shown = SettingsPopover::shown())
            shown->close();
        QApplication::processEvents();
        // Still empty if SetUp stopped before the library was open.
        if (library)
            library->close();
        LibraryFixture::TearDown();
    }

    static QYTreeObjectPtr node(QYTreeObject::Kind kind, const QString& uid)
    {
        auto n = QYTreeObject::make(QStringLiteral("row"), kind);
        n->setUid(uid);
        // The row's own uid and the uid of its record are the same here, so one string serves for
        // both the node and the lookup.
        n->setEntityUid(uid);
        return n;
    }

    // The node is a temporary that ends with this statement, so the popover can't lean on it
    // afterwards. Messages meant for the user are collected in reported instead of being
    // displayed.
    SettingsPopover* show(QYTreeObject::Kind kind, const QString& uid, SettingsPopover::Confirm confirm = {})
    {
        return SettingsPopover::showFor(*node(kind, uid), *moc, &host, {}, std::move(confirm),
                                        [this](const QString& message) { reported.append(message); });
    }

    // The field had the focus, and loses it.
    static void loseFocus(QWidget* field)
    {
        // The events are sent directly, so the result does not depend on whether the platform
        // really activates the window.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }

    // Looks the record up at each call, so a check made after a change does not rest on a pointer
    // taken before it.
    BaseSchema* record(const QString& uid) { return BaseSchema::zqGetRecordForce<BaseSchema>(moc, uid); }

    QYTabrinoLibraryPtr library;
    ManagedObjectContext* moc = nullptr;
    QString contact, category, tag;
    QWidget host;
    QStringList reported;
};

} // namespace

// A contact's popover has an IBAN row, a category's and a tag's have none; unassigned rows and
// rows of other kinds show none at all.
TEST_F(SettingsPopoverTest, RowsByKind)
{
    SettingsPopover* c = show(QYTreeObject::Kind::Contact, contact);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->ibanField());
    EXPECT_TRUE(c->ibanField()->text().isEmpty());
    EXPECT_EQ(c->titleField()->text(), QStringLiteral("Acme"));
    EXPECT_EQ(c->archiveButton()->text(), QStringLiteral("Archive"));
    // Opened while the contact's popover is still up, to show that the new one takes its place.
    SettingsPopover* k = show(QYTreeObject::Kind::Category, category);
    ASSERT_TRUE(k);
    EXPECT_FALSE(k->ibanField());
    // Only one is shown: the first was closed.
    EXPECT_EQ(SettingsPopover::shown(), k);
    QApplication::processEvents();
    SettingsPopover* t = show(QYTreeObject::Kind::Tag, tag);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->ibanField());
    EXPECT_GE(t->width(), SettingsPopover::contentWidth);

    // A refused row gives null and also closes the tag's popover shown just before.
    EXPECT_FALSE(show(QYTreeObject::Kind::Tag, QStringLiteral("tags/unassigned")));
    EXPECT_FALSE(SettingsPopover::shown());
    // The contact's uid is valid, so it is the kind Star that leads to the refusal.
    EXPECT_FALSE(show(QYTreeObject::Kind::Star, contact));
}

// Each field is written and saved when it loses the focus; the IBAN exactly as typed.
TEST_F(SettingsPopoverTest, FieldsCommitOnFocusLoss)
{
    SettingsPopover* popover = show(QYTreeObject::Kind::Contact, contact);
    ASSERT_TRUE(popover);
    popover->titleField()->setText(QStringLiteral("Acme GmbH"));
    // Typing alone changes nothing in the record; only the loss of focus writes it.
    EXPECT_EQ(record(contact)->title(), QStringLiteral("Acme"));
    loseFocus(popover->titleField());
    EXPECT_EQ(record(contact)->title(), QStringLiteral("Acme GmbH"));
    // Lower case letters and spaces are kept, so the stored text is neither normalised nor grouped
    // anew.
    popover->ibanField()->setText(QStringLiteral("de89 3704 0044 0532 0130 00"));
    loseFocus(popover->ibanField());
    EXPECT_EQ(record(contact)->stringValue(QStringLiteral("iban")), QStringLiteral("de89 3704 0044 0532 0130 00"));
    popover->commentField()->setPlainText(QStringLiteral("Pays late"));
    loseFocus(popover->commentField());
    EXPECT_EQ(record(contact)->stringValue(QStringLiteral("notes")), QStringLiteral("Pays late"));
    // The context has nothing pending after three commits, so each was saved and not merely set on
    // the record.
    EXPECT_FALSE(moc->hasChanges());
    EXPECT_TRUE(reported.isEmpty());

    // OK only closes.
    popover->okButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(SettingsPopover::shown());
}

// Archive flips the state and closes; the next popover offers the way back.
TEST_F(SettingsPopoverTest, ArchiveAndUnarchive)
{
    show(QYTreeObject::Kind::Tag, tag)->archiveButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(SettingsPopover::shown());
    // Read from the record after the popover has gone, so the state does not live in the widget.
    EXPECT_TRUE(record(tag)->zqIsArchived());
    SettingsPopover* again = show(QYTreeObject::Kind::Tag, tag);
    ASSERT_TRUE(again);
    // The label follows the record's state when the popover is built.
    EXPECT_EQ(again->archiveButton()->text(), QStringLiteral("Unarchive"));
    again->archiveButton()->click();
    EXPECT_FALSE(record(tag)->zqIsArchived());
}

// Delete asks; "No" changes nothing and keeps the popover, "Yes" deletes the record and closes it,
// and a deleted contact leaves its documents.
TEST_F(SettingsPopoverTest, DeleteAsksFirst)
{
    // The document is linked to the contact and saved first, so the check at the end can tell a
    // cleared link from one that was never there.
    DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
    doc->setValue(QStringLiteral("contact"), contact);
    const QString docUid = doc->uid();
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    QStringList questions;
    bool answer = false;
    // The callback reads answer by reference, so one popover can be told "no" first and "yes"
    // afterwards.
    SettingsPopover* popover = show(QYTreeObject::Kind::Contact, contact, [&](const QString& question) {
        questions.append(question);
        return answer;
    });
    ASSERT_TRUE(popover);
    popover->deleteButton()->click();
    EXPECT_EQ(questions.size(), 1);
    // The question names the record, so the user sees what would be deleted.
    EXPECT_TRUE(questions.first().contains(QStringLiteral("Acme")));
    EXPECT_EQ(SettingsPopover::shown(), popover);
    EXPECT_FALSE(record(contact)->zqIsDeleted());

    answer = true;
    popover->deleteButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(SettingsPopover::shown());
    // The record can still be fetched after the delete: it is marked as deleted, and marked as
    // archived too.
    EXPECT_TRUE(record(contact)->zqIsDeleted());
    EXPECT_TRUE(record(contact)->zqIsArchived());
    // The document is still found and only its contact value is cleared.
    EXPECT_TRUE(BaseSchema::zqGetRecord<DocumentSchema>(moc, docUid)->value(QStringLiteral("contact")).isNull());
}

// A field whose save fails tells the user.
TEST_F(SettingsPopoverTest, FailedSaveIsReported)
{
    SettingsPopover* popover = show(QYTreeObject::Kind::Category, category);
    ASSERT_TRUE(popover);
    sqlite3* db = nullptr;
    // A second connection to the same database file. The trigger made through it aborts every
    // update of the category table, so the popover's save fails inside SQLite while the context
    // itself is untouched.
    ASSERT_EQ(sqlite3_open(moc->persistentStore()->path().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON \"CategorySchema\" "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    popover->titleField()->setText(QStringLiteral("Office rent"));
    loseFocus(popover->titleField());
    // The message may arrive after the focus event has returned, so the loop is pumped until it is
    // there.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return reported.size() == 1; }));
    // With the trigger gone, updates go through again and the next loss of focus can leave the
    // context without pending changes.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    loseFocus(popover->titleField());
    // Leaves time for a late second message before checking that there is still just one.
    testsupport::pumpFor(20);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_FALSE(moc->hasChanges());
}

// A popover goes with the window it stands over.
TEST_F(SettingsPopoverTest, GoesWithItsWindow)
{
    // A window of its own rather than the shared host, because this test destroys it.
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    window->show();
    // QPointer turns null when the object is destroyed, so the popover can be tested after its
    // window has gone.
    QPointer<SettingsPopover> popover =
        SettingsPopover::showFor(*node(QYTreeObject::Kind::Tag, tag), *moc, window.get(), {}, {}, {});
    ASSERT_TRUE(popover);
    // Leaves an edit that has not been committed, so the window is destroyed while a field still
    // holds changed text.
    popover->titleField()->setText(QStringLiteral("Journeys"));
    window.reset();
    EXPECT_FALSE(popover);
    EXPECT_FALSE(SettingsPopover::shown());
}

// Without a button to anchor at, the popover stands near the right edge of the main view,
// vertically centred; the row's action button opens it through the notification, and a post
// without a row only closes it.
TEST_F(SettingsPopoverTest, AnchorAndNotification)
{
    const QRect anchor = SettingsPopover::defaultAnchor(QRect(0, 0, 800, 500));
    // The anchor is 50 by 50. Its left edge is 100 from the right side, 800 - 100 = 700, and its
    // top is (500 - 50) / 2 = 225.
    EXPECT_EQ(anchor, QRect(700, 225, 50, 50));

    LibraryWindow window(library->moc(), {});
    window.finishLoading();
    window.show();
    // The tree is built in the background. Until one has been applied and no build is running, the
    // contact's row may not be there to find.
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return window.controller()->treesApplied() > 0 && !window.controller()->isBuilding(); }));
    // Taken from the window's own tree, because the notification carries a plain node pointer.
    // Holding row keeps that node alive during the post.
    const QYTreeObjectPtr row = window.tree()->nodeAt(window.tree()->indexOfUid(contact));
    ASSERT_TRUE(row);
    NotificationCenter::defaultCenter().post(NOTIFICATION_showPopover, row.get());
    SettingsPopover* popover = SettingsPopover::shown();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->recordUid(), contact);
    popover->commentField()->setPlainText(QStringLiteral("Our office supplier.\nOrders every month."));
    popover->ibanField()->setText(QStringLiteral("DE89 3704 0044 0532 0130 00"));
    QApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(popover->grab().save(folder + QStringLiteral("/settings-popover.png")));

    // A node that is not of this window's tree is not followed.
    const auto stranger = node(QYTreeObject::Kind::Contact, contact);
    NotificationCenter::defaultCenter().post(NOTIFICATION_showPopover, stranger.get());
    EXPECT_EQ(SettingsPopover::shown(), popover);
    // A post without a node reaches the window as a request to close.
    NotificationCenter::defaultCenter().post(NOTIFICATION_showPopover, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(SettingsPopover::shown());
}

// The action button stands on a hovered contact, category or tag row, not on other rows; its click
// opens the row's popover; scrolling closes it once it settles.
TEST_F(SettingsPopoverTest, ActionButtonOfTheRows)
{
    LibraryWindow window(library->moc(), {});
    window.finishLoading();
    window.show();
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return window.controller()->treesApplied() > 0 && !window.controller()->isBuilding(); }));
    auto* action = window.sourceList()->findChild<SourceRowActionButton*>();
    ASSERT_TRUE(action);
    QWidget* viewport = window.sourceList()->viewport();
    // Scrolls first, because the position of a row outside the visible part would lie outside the
    // viewport. The move is then sent to the viewport itself, with no need for a real pointer.
    const auto hover = [&](const QString& uid) {
        const QModelIndex index = window.tree()->indexOfUid(uid);
        EXPECT_TRUE(index.isValid()) << uid.toStdString();
        window.sourceList()->scrollTo(index);
        const QPoint at = window.sourceList()->visualRect(index).center();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    hover(QStringLiteral("all"));
    EXPECT_FALSE(action->button()->isVisible());
    // This row sits among the contacts but stands for no record, so there is nothing to edit.
    hover(QStringLiteral("contacts/unassigned"));
    EXPECT_FALSE(action->button()->isVisible());
    hover(category);
    ASSERT_TRUE(action->button()->isVisible());
    // The button remembers the row it stands on, and that index must lead back to the hovered
    // category.
    EXPECT_EQ(window.tree()->nodeAt(action->row())->uid(), category);
    QApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(window.sourceList()->grab().save(folder + QStringLiteral("/source-row-action.png")));
    action->button()->click();
    ASSERT_TRUE(SettingsPopover::shown());
    // The click passes on the hovered row and not the tree's selection, which this test never
    // sets.
    EXPECT_EQ(SettingsPopover::shown()->recordUid(), category);
    EXPECT_FALSE(SettingsPopover::shown()->ibanField());

    // The popover closes once the scrolling has settled, not on the step itself.
    window.sourceList()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_TRUE(SettingsPopover::shown());
    EXPECT_TRUE(testsupport::pumpUntil([] { return !SettingsPopover::shown(); }));
}
