/*
 * Drives copying, pasting, dragging and dropping of documents in a library window and checks both
 * the data written and the records changed. Documents travel as JSON envelopes whose "id" names
 * the library and whose "items" hold the records; the id tells the library's own records from
 * foreign ones. Drop rules are tested directly on DropTargets with nodes made by hand, and again
 * through drag events sent to the widgets. Tests that need a window call showWindow, which returns
 * once tree and list have settled. Pastes and dropped files are imported through a queue, so
 * waitForQueue must come before their results are read.
 */
#include "window/ClipboardCommands.h"
#include "window/DocumentListModel.h"
#include "window/DropTargets.h"
#include "window/LibraryDragAndDrop.h"
#include "window/LibraryWindow.h"
#include "window/MainViewController.h"
#include "window/PasteboardHelper.h"
#include "window/PasteboardItem.h"
#include "window/SourceTreeModel.h"

#include "../import/ImportFixture.h"

#include "import/PasteboardTypes.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/TagSchema.h"

#include "foundation/AppInfo.h"
#include "foundation/Identifiers.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <sqlite3.h>

using namespace importtest;

namespace {

const QHash<int, QStringList> kNames = {
    {3, {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")}}};

// When parsing gives no value an empty map comes back, so bad data shows up as a failed comparison
// in the caller.
QVariantMap payload(const QMimeData& data, const QString& format)
{
    const auto value = parseJson(data.data(format));
    return value ? value->toMap() : QVariantMap();
}

// Keeps the order of the envelope. An item without an id adds an empty string, so the result is as
// long as the item list and a missing id does not go unnoticed.
QStringList itemIds(const QVariantMap& envelope)
{
    QStringList ids;
    for (const QVariant& item : envelope.value(QStringLiteral("items")).toList())
        ids.append(item.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

class DragAndDropTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        library = openWithImport();
        ASSERT_TRUE(library);
    }
    void TearDown() override
    {
        // The window works on the library's context, so it is destroyed before the library is
        // closed.
        window.reset();
        if (library)
            library->close();
        ImportFixture::TearDown();
    }

    void showWindow()
    {
        window = std::make_unique<LibraryWindow>(library->moc(), kNames);
        window->setImport(shell->module);
        window->finishLoading();
        window->show();
        ASSERT_TRUE(settled());
    }

    // Asks for three things at once, because before the first tree has been applied neither
    // building nor loading need be under way. Gives false if the state is not reached in time. It
    // can be called again after a change that makes the tree or the list load anew.
    bool settled()
    {
        return testsupport::pumpUntil([&] {
            return window->controller()->treesApplied() > 0 && !window->controller()->isBuilding()
                   && !window->documents()->isLoading();
        });
    }

    // Replaces the selection by the given documents. Rows are looked up by uid because their
    // position depends on the order of the list, and a uid that is not listed fails the test. Each
    // select call adds its row to those before it, and the Rows flag extends the first cell to the
    // whole row.
    void selectRows(const QStringList& uids)
    {
        window->documentList()->clearSelection();
        for (const QString& uid : uids) {
            const int row = window->documents()->rowOfUid(uid);
            ASSERT_GE(row, 0);
            window->documentList()->selectionModel()->select(window->documents()->index(row, 0),
                                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // A drag over a row of the source list and its drop there; the action the drop took, or none.
    Qt::DropAction dropOnNode(const QString& uid, const QMimeData& data, Qt::KeyboardModifiers modifiers = {})
    {
        QTreeView* tree = window->sourceList();
        const QModelIndex index = window->tree()->indexOfUid(uid);
        EXPECT_TRUE(index.isValid()) << uid.toStdString();
        // visualRect describes the row where it stands now, so scrolling has to come before the
        // point is taken. Otherwise the events could aim outside the visible part.
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
        // The events follow the order of a real drag, enter, move, drop, and go to the viewport,
        // which is where item views receive them.
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &move);
        // Qt delivers no drop after a refused move, so the sequence stops here as it would for a
        // user.
        if (!move.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(tree->viewport(), &drop);
        // The target sets the action while it handles the drop. An event it does not accept counts
        // as no action, whatever it carries.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    LibraryDragAndDrop* dragAndDrop() const { return window->findChild<LibraryDragAndDrop*>(); }

    DocumentSchema* doc(const QString& uid) { return document(*library, uid); }

    QYTabrinoLibraryPtr library;
    std::unique_ptr<LibraryWindow> window;
};

} // namespace

TEST(PasteboardItemTest, CodingAndTheSharedHelper)
{
    // The explicit length of 2 keeps the zero byte, at which a plain string literal would end.
    // Coding has to bring such binary data back unchanged.
    const PasteboardItem full{QStringLiteral("Invoice.pdf"), QUrl::fromLocalFile(QStringLiteral("/lib/files/1.pdf")),
                              "{\"items\":[]}", QByteArray("\x00\x01", 2), "three"};
    EXPECT_EQ(PasteboardItem::decoded(full.encoded()), full);
    PasteboardItem bare = full;
    // An item without a source URL must come back without one, not with an empty URL.
    bare.sourceUrl.reset();
    const auto back = PasteboardItem::decoded(bare.encoded());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->sourceUrl);
    EXPECT_EQ(*back, bare);

    // The encoded form is a JSON object. Unlike the source URL, the entry removed here is
    // required: without it decoding gives no item at all instead of a partly filled one.
    auto map = parseJson(full.encoded())->toMap();
    map.remove(QStringLiteral("r2"));
    EXPECT_FALSE(PasteboardItem::decoded(jsonData(map)));
    EXPECT_FALSE(PasteboardItem::decoded("not json"));

    // Compares addresses: both calls must return the same object.
    EXPECT_EQ(&PasteboardHelper::shared(), &PasteboardHelper::shared());
}

// A copy carries the records of every chosen document under the three own types, the third naming
// this library, and files that are copies of their PDFs outside the library package.
TEST_F(DragAndDropTest, CopyWritesRecordsAndFileCopies)
{
    const QString a = addDocument(*library, QStringLiteral("Alpha"), textPDF("Alpha"));
    const QString b = addDocument(*library, QStringLiteral("Beta"), textPDF("Beta"));
    showWindow();
    selectRows({a, b});
    auto* clipboard = window->findChild<ClipboardCommands*>();
    ASSERT_TRUE(clipboard);
    ASSERT_TRUE(clipboard->copy());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);

    const QVariantMap third = payload(*data, PasteboardTypes::own3);
    EXPECT_EQ(third.value(QStringLiteral("id")), library->uid());
    EXPECT_EQ(third.value(QStringLiteral("apiVersion")), QStringLiteral("1.0"));
    EXPECT_EQ(third.value(QStringLiteral("type")), QStringLiteral("tabrino"));
    EXPECT_EQ(third.value(QStringLiteral("creator")), zqAppName());
    EXPECT_EQ(third.value(QStringLiteral("creatorVersion")), zqAppVersion());
    QStringList ids = itemIds(third);
    // Only the set of documents matters here, so both lists are sorted before they are compared.
    ids.sort();
    QStringList expected{a, b};
    expected.sort();
    EXPECT_EQ(ids, expected);
    const QVariantMap second = payload(*data, PasteboardTypes::own2);
    EXPECT_EQ(second.value(QStringLiteral("creator")), zqAppName() + u' ' + zqAppVersion());
    EXPECT_EQ(second.value(QStringLiteral("version")), 2);
    EXPECT_EQ(second.value(QStringLiteral("items")).toList().size(), 2);
    EXPECT_EQ(payload(*data, PasteboardTypes::own1).value(QStringLiteral("items")).toList().size(), 2);

    ASSERT_EQ(data->urls().size(), 2);
    for (const QUrl& url : data->urls()) {
        EXPECT_TRUE(url.isLocalFile());
        // A path inside the package would hand out the library's own file instead of a copy.
        EXPECT_FALSE(url.toLocalFile().startsWith(package)) << url.toLocalFile().toStdString();
        EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral(".pdf")));
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
    }

    // The records carry their files: pasted into another library (here: records of another library
    // with new uids), the documents arrive with their PDFs.
    QVariantList items = third.value(QStringLiteral("items")).toList();
    // With their old ids the records would stand for documents that this library already holds.
    // toMap returns a copy, so the changed map has to be written back into the list.
    for (QVariant& item : items) {
        QVariantMap map = item.toMap();
        map.insert(QStringLiteral("id"), zqUUID());
        item = map;
    }
    auto other = std::make_unique<QMimeData>();
    other->setData(PasteboardTypes::own3, jsonData(QVariantMap{{QStringLiteral("id"), QStringLiteral("other-library")},
                                                               {QStringLiteral("items"), items}}));
    // True only says that the data was taken. The documents exist once the queue has run, hence
    // the wait before they are counted.
    ASSERT_TRUE(PasteboardHelper::shared().read(other.get(), *library, shell->module.get()));
    waitForQueue();
    QList<QByteArray> files;
    for (DocumentSchema* d : documents(*library))
        files.append(d->zqAssetData().value_or(QByteArray()));
    // Two of each: the original and the pasted document with the same bytes.
    EXPECT_EQ(files.count(QByteArray(textPDF("Alpha"))), 2);
    EXPECT_EQ(files.count(QByteArray(textPDF("Beta"))), 2);

    // The keyboard's copy in the list copies the documents, not the text of a cell. (The paste
    // showed the recent imports; the first documents are under "all".)
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectTreeNode, QStringLiteral("all"));
    // The list may still look settled with its old rows just after the notification, so the wait
    // also asks for the row that is needed next.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return settled() && window->documents()->rowOfUid(a) >= 0; }));
    // Emptied so that what is found afterwards can only come from the key press and not from the
    // earlier copy.
    QGuiApplication::clipboard()->clear();
    selectRows({a});
    window->documentList()->setFocus();
    QTest::keyClick(window->documentList(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData());
    EXPECT_EQ(itemIds(payload(*QGuiApplication::clipboard()->mimeData(), PasteboardTypes::own3)), QStringList{a});

    // Nothing chosen: nothing copied.
    window->documentList()->clearSelection();
    EXPECT_FALSE(clipboard->copy());
}

// The records of one drag item, and what a writer names without a library.
TEST_F(DragAndDropTest, WriterPayloads)
{
    const QString a = addDocument(*library, QStringLiteral("Alpha"), textPDF("Alpha"));
    const QString b = addDocument(*library, QStringLiteral("Beta"), textPDF("Beta"));
    // Two different documents are passed to tell their parts in the result: the first gives the
    // file name and the source URL, the list gives the records.
    const PasteboardItem item = PasteboardHelper::shared().writerWithItem(*doc(a), {doc(b)});
    // The promised name may contain folders; the item takes only the part after the last slash.
    EXPECT_EQ(item.fileName, doc(a)->promisedFileName().section(u'/', -1));
    EXPECT_FALSE(item.fileName.contains(u'/'));
    ASSERT_TRUE(item.sourceUrl);
    EXPECT_EQ(*item.sourceUrl, doc(a)->zqAssetFileUrl());
    const auto third = parseJson(item.r3)->toMap();
    EXPECT_EQ(itemIds(third), QStringList{b}); // the items', not the document's
    EXPECT_EQ(third.value(QStringLiteral("id")), library->uid());

    // With null in place of a library the envelope still gets an id, but a new one of 26
    // characters, and no files are added.
    const auto data = PasteboardHelper::shared().mimeDataForDocuments({doc(a)}, nullptr);
    const QString id = payload(*data, PasteboardTypes::own3).value(QStringLiteral("id")).toString();
    EXPECT_EQ(id.size(), 26);
    EXPECT_NE(id, library->uid());
    EXPECT_FALSE(data->hasUrls());
}

// What every kind of row does with a dropped document, forwards and reversed, as a table.
TEST_F(DragAndDropTest, DropRulesOfTheNodeKinds)
{
    using Kind = QYTreeObject::Kind;
    using Op = DropTargets::Operation;
    ManagedObjectContext& moc = *library->moc();
    auto* tag = BaseSchema::zqCreateRecord<TagSchema>(&moc, {}, QStringLiteral("Travel"));
    auto* other = BaseSchema::zqCreateRecord<TagSchema>(&moc, {}, QStringLiteral("Office"));
    auto* contact = BaseSchema::zqCreateRecord<ContactSchema>(&moc, {}, QStringLiteral("Acme"));
    auto* category = BaseSchema::zqCreateRecord<CategorySchema>(&moc, {}, QStringLiteral("Rent"));
    // Saved before any drop, so that the later check for unsaved changes speaks only of what the
    // drop did.
    ASSERT_TRUE(moc.zqSaveAndHandleError());
    const QString uid = addDocument(*library, QStringLiteral("Doc"), textPDF("Doc"));

    // All nodes share one title, since only kind and uids matter to the drop. Rows that stand for
    // a record carry its uid as entity; collective rows such as "tags/unassigned" leave it empty.
    const auto node = [](Kind kind, const QString& uid, const QString& entity) {
        auto n = QYTreeObject::make(QStringLiteral("node"), kind);
        n->setUid(uid);
        n->setEntityUid(entity);
        return n;
    };
    // Next to the real document the items hold an id that is a number and one that no document
    // has. A drop must pass over these two and still change the first.
    const auto records = [&](const QString& libraryUid) {
        auto data = std::make_unique<QMimeData>();
        data->setData(
            PasteboardTypes::own3,
            jsonData(QVariantMap{
                {QStringLiteral("id"), libraryUid},
                {QStringLiteral("items"),
                 QVariantList{QVariantMap{{QStringLiteral("id"), uid}}, QVariantMap{{QStringLiteral("id"), 5}},
                              QVariantMap{{QStringLiteral("id"), QStringLiteral("missing")}}}}}));
        return data;
    };
    const auto own = records(library->uid());

    // One drop: the row, whether it is reversed, the operation that must be offered, and a check
    // of the document afterwards.
    struct Case
    {
        QYTreeObjectPtr node;
        bool reverse;
        Op offered;
        std::function<bool(DocumentSchema&)> holds;
    };
    // Sorted because the order in which a document lists its tags is of no interest here.
    const auto tags = [](DocumentSchema& d) {
        QStringList list = d.zqTagsUIDList();
        list.sort();
        return list;
    };
    QStringList both{tag->uid(), other->uid()};
    both.sort();
    // The cases build on each other, since all act on the same document. Its tags go from none to
    // Travel, to both, to Office alone, to none again. Each case must change something, so moving
    // one can break those after it. Reversing undoes for star, trash and tag rows, while category
    // and contact rows still assign.
    const QList<Case> cases{
        {node(Kind::Star, QStringLiteral("filter/starred"), {}), false, Op::link,
         [](DocumentSchema& d) { return d.value(QStringLiteral("star")).toBool(); }},
        {node(Kind::Star, QStringLiteral("filter/starred"), {}), true, Op::link,
         [](DocumentSchema& d) { return !d.value(QStringLiteral("star")).toBool(); }},
        {node(Kind::Trash, QStringLiteral("journal/trash"), {}), false, Op::link,
         [](DocumentSchema& d) { return d.zqIsArchived(); }},
        {node(Kind::Trash, QStringLiteral("journal/trash"), {}), true, Op::link,
         [](DocumentSchema& d) { return !d.zqIsArchived(); }},
        {node(Kind::Tag, tag->uid(), tag->uid()), false, Op::link,
         [&](DocumentSchema& d) { return tags(d) == QStringList{tag->uid()}; }},
        {node(Kind::Tag, other->uid(), other->uid()), false, Op::link,
         [&](DocumentSchema& d) { return tags(d) == both; }},
        // Reversed, a tag row takes only its own tag away.
        {node(Kind::Tag, tag->uid(), tag->uid()), true, Op::remove,
         [&](DocumentSchema& d) { return tags(d) == QStringList{other->uid()}; }},
        {node(Kind::Tag, QStringLiteral("tags/unassigned"), {}), false, Op::link,
         [&](DocumentSchema& d) { return tags(d).isEmpty(); }},
        {node(Kind::Category, category->uid(), category->uid()), true, Op::link,
         [&](DocumentSchema& d) { return d.value(QStringLiteral("category")) == category->uid(); }},
        {node(Kind::Contact, contact->uid(), contact->uid()), true, Op::link,
         [&](DocumentSchema& d) { return d.value(QStringLiteral("contact")) == contact->uid(); }},
        {node(Kind::Contact, QStringLiteral("contacts/unassigned"), {}), false, Op::link,
         [&](DocumentSchema& d) {
             // The category was set two cases earlier and must survive: clearing the contact
             // touches nothing else.
             return d.value(QStringLiteral("contact")).isNull()
                    && d.value(QStringLiteral("category")) == category->uid();
         }},
        {node(Kind::Category, QStringLiteral("category/unassigned"), {}), false, Op::link,
         [](DocumentSchema& d) { return d.value(QStringLiteral("category")).isNull(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node->uid().toStdString() + (c.reverse ? " reversed" : ""));
        // acceptsDrop only names the operation, while performDrop changes the document and saves
        // it.
        EXPECT_EQ(DropTargets::acceptsDrop(*c.node, own.get(), c.reverse), c.offered);
        EXPECT_EQ(DropTargets::performDrop(*c.node, own.get(), moc, library->uid(), c.reverse),
                  DropTargets::Result::changed);
        EXPECT_TRUE(c.holds(*doc(uid)));
        EXPECT_FALSE(moc.hasChanges()); // saved
    }

    const auto star = node(Kind::Star, QStringLiteral("filter/starred"), {});
    // Records of another library object are offered a link but change nothing.
    const auto foreign = records(QStringLiteral("another-library"));
    // acceptsDrop is not given the library's uid and so cannot tell foreign records apart.
    // performDrop gets it and leaves the document alone.
    EXPECT_EQ(DropTargets::acceptsDrop(*star, foreign.get(), false), Op::link);
    EXPECT_EQ(DropTargets::performDrop(*star, foreign.get(), moc, library->uid(), false),
              DropTargets::Result::nothingChanged);
    EXPECT_FALSE(doc(uid)->value(QStringLiteral("star")).toBool());
    // Files from a file manager are refused by every row; rows that are no drop target refuse all.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))});
    EXPECT_EQ(DropTargets::acceptsDrop(*star, &files, false), Op::none);
    for (const Kind kind : {Kind::Plain, Kind::Group, Kind::Journal, Kind::Import, Kind::DropTarget})
        EXPECT_EQ(DropTargets::acceptsDrop(*node(kind, QStringLiteral("x"), {}), own.get(), false), Op::none);
    // performDrop refuses such a row by itself, also when nobody has asked acceptsDrop first.
    EXPECT_EQ(DropTargets::performDrop(*node(Kind::DropTarget, QStringLiteral("x"), {}), own.get(), moc, library->uid(),
                                       false),
              DropTargets::Result::nothingChanged);
    // No document of the drop exists: nothing is saved.
    auto none = std::make_unique<QMimeData>();
    none->setData(PasteboardTypes::own3,
                  jsonData(QVariantMap{{QStringLiteral("id"), library->uid()},
                                       {QStringLiteral("items"),
                                        QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("gone")}}}}}));
    EXPECT_EQ(DropTargets::performDrop(*star, none.get(), moc, library->uid(), false),
              DropTargets::Result::nothingChanged);
}

// A document dragged out of the list and dropped on a tag row gets the tag; with Shift held the
// drop takes it away again.
TEST_F(DragAndDropTest, DragADocumentOntoATag)
{
    auto* tag = BaseSchema::zqCreateRecord<TagSchema>(library->moc().get(), {}, QStringLiteral("Travel"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    const QString tagUid = tag->uid();
    const QString a = addDocument(*library, QStringLiteral("Hotel"), textPDF("Hotel"));
    const QString b = addDocument(*library, QStringLiteral("Taxi"), textPDF("Taxi"));
    showWindow();
    if (!window->tree()->indexOfUid(tagUid).isValid()) {
        // A tree without tag rows: one made here stands in for the factory's.
        auto group = QYTreeObject::make(QStringLiteral("Tags"), QYTreeObject::Kind::Group);
        group->setUid(QStringLiteral("tags"));
        group->setSourceGroup(true);
        auto row = QYTreeObject::make(QStringLiteral("Travel"), QYTreeObject::Kind::Tag);
        // The row's uid is the tag's own, as dropOnNode finds the row by it, and the entity uid
        // names the tag to assign.
        row->setUid(tagUid);
        row->setEntityUid(tagUid);
        group->appendChild(row);
        group->updateParents();
        // The group is added to the present roots instead of replacing them, because the row
        // "filter/inbox" is still needed below.
        QList<QYTreeObjectPtr> roots = window->tree()->roots();
        roots.append(group);
        window->tree()->setRoots(roots, true);
        window->sourceList()->expandAll();
    }
    ASSERT_TRUE(window->tree()->indexOfUid(tagUid).isValid());

    // Pressing on one of two selected rows keeps both for the drag.
    selectRows({a, b});
    QWidget* rows = window->documentList()->viewport();
    const QPoint onA =
        window->documentList()->visualRect(window->documents()->index(window->documents()->rowOfUid(a), 0)).center();
    // In an extended selection a plain press can reduce the selection to the row under the mouse.
    // The drag would then carry one document instead of two, so the count is checked before the
    // release.
    QMouseEvent press(QEvent::MouseButtonPress, onA, rows->mapToGlobal(onA), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows, &press);
    EXPECT_EQ(window->documentList()->selectionModel()->selectedRows().size(), 2);
    QMouseEvent release(QEvent::MouseButtonRelease, onA, rows->mapToGlobal(onA), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(rows, &release);

    selectRows({a});
    const std::unique_ptr<QMimeData> drag = dragAndDrop()->mimeDataForSelection();
    ASSERT_TRUE(drag);
    EXPECT_EQ(dropOnNode(tagUid, *drag), Qt::LinkAction);
    EXPECT_EQ(doc(a)->zqTagsUIDList(), QStringList{tagUid});
    EXPECT_TRUE(doc(b)->zqTagsUIDList().isEmpty());

    // The same data is dropped again, and only the modifier differs. Taking the tag away is
    // answered as a move, assigning it as a link.
    EXPECT_EQ(dropOnNode(tagUid, *drag, Qt::ShiftModifier), Qt::MoveAction);
    EXPECT_TRUE(doc(a)->zqTagsUIDList().isEmpty());

    // Rows that are no drop target refuse the drag; so does a tag row for files.
    EXPECT_EQ(dropOnNode(QStringLiteral("filter/inbox"), *drag), Qt::IgnoreAction);
    QMimeData text;
    text.setText(QStringLiteral("words"));
    EXPECT_EQ(dropOnNode(tagUid, text), Qt::IgnoreAction);
}

// A drop whose save fails is reported to the user and not answered as done.
TEST_F(DragAndDropTest, FailedSaveOfADropIsReported)
{
    const QString a = addDocument(*library, QStringLiteral("Hotel"), textPDF("Hotel"));
    showWindow();
    QStringList reported;
    dragAndDrop()->setErrorReporter([&](const QString& message) { reported.append(message); });
    selectRows({a});
    const std::unique_ptr<QMimeData> drag = dragAndDrop()->mimeDataForSelection();
    ASSERT_TRUE(drag);

    sqlite3* db = nullptr;
    // A second connection to the library's own database file. The trigger made through it aborts
    // each update of a document, so the drop can change the star in memory but its save fails.
    ASSERT_EQ(sqlite3_open(library->moc()->persistentStore()->path().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON \"DocumentSchema\" "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(dropOnNode(QStringLiteral("filter/starred"), *drag), Qt::IgnoreAction);
    EXPECT_TRUE(reported.isEmpty()); // after the drop has been answered
    EXPECT_TRUE(testsupport::pumpUntil([&] { return reported.size() == 1; }));
    // With the trigger gone the same drop must succeed, which shows that the failed one left
    // nothing behind that blocks the next save.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(dropOnNode(QStringLiteral("filter/starred"), *drag), Qt::LinkAction);
    // Reports arrive through the event loop, so it gets time to bring a wrong second one before
    // the count is checked.
    testsupport::pumpFor(20);
    EXPECT_EQ(reported.size(), 1);
}

// A PDF on the clipboard is imported by paste; a file dropped on the window is imported too.
TEST_F(DragAndDropTest, PasteAPdfAndDropAFile)
{
    showWindow();
    auto* clipboard = window->findChild<ClipboardCommands*>();
    ASSERT_TRUE(clipboard);
    QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
    EXPECT_FALSE(clipboard->pasteAction()->isEnabled());

    // The clipboard takes ownership of this object, so it is made on the heap and not deleted
    // here. The drag events further down only point to their data, which can live on the stack.
    auto* pdf = new QMimeData;
    pdf->setData(PasteboardTypes::pdf, textPDF("Rechnung Betrag 12.50"));
    QGuiApplication::clipboard()->setMimeData(pdf);
    EXPECT_TRUE(clipboard->pasteAction()->isEnabled());
    clipboard->pasteAction()->trigger();
    waitForQueue();
    QList<DocumentSchema*> docs = documents(*library);
    ASSERT_EQ(docs.size(), 1);
    // The import reads the amount from the text of the PDF and keeps the file's bytes unchanged.
    EXPECT_EQ(docs.first()->zqGross(), Decimal::fromString(u"12.50"));
    EXPECT_EQ(docs.first()->zqAssetData(), QByteArray(textPDF("Rechnung Betrag 12.50")));

    const QString path = writeFile(QStringLiteral("dropped.pdf"), textPDF("Rechnung Betrag 3.00"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(window->width() / 2, window->height() / 2);
    // These events go to the window itself and not to a list's viewport: files are taken by the
    // window as a whole, while the rows of the source list refuse them.
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    waitForQueue();
    // The pasted document and the dropped one.
    EXPECT_EQ(documents(*library).size(), 2);

    // Text alone is refused.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}
