#include "window/DocumentListModel.h"
#include "window/FilterMenus.h"
#include "window/LibraryWindow.h"
#include "window/MainViewController.h"
#include "window/QYTreeFactory.h"
#include "window/SourceTreeModel.h"
#include "window/TreeInputReader.h"

#include "../library/LibraryFixture.h"

#include <QPushButton>

namespace {

using librarytest::LibraryFixture;

// Tagged documents in a real library: "travel" on a flight, a dinner and an archived taxi ride,
// "food" on the dinner and a snack, "zoo" on nothing, and rent without tags.
class TagNodesTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        add(QStringLiteral("Flight"), {QStringLiteral("travel")}, true);
        add(QStringLiteral("Dinner"), {QStringLiteral("travel"), QStringLiteral("food")}, false);
        add(QStringLiteral("Taxi"), {QStringLiteral("travel")}, false)->setValue(QStringLiteral("archived"), true);
        add(QStringLiteral("Snack"), {QStringLiteral("food")}, false);
        add(QStringLiteral("Rent"), {}, true);
        ASSERT_TRUE(getOrCreateTagUID(library->moc().get(), QStringLiteral("zoo"), true));
        ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    }

    DocumentSchema* add(const QString& title, const QStringList& tags, bool confirmed)
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        doc->setValue(QStringLiteral("title"), title);
        doc->setValue(QStringLiteral("confirmed"), confirmed);
        doc->zqTagsSetByString(tags);
        return doc;
    }

    QStringList titlesMatching(const PredicatePtr& predicate)
    {
        QStringList titles;
        for (ManagedObject* o : library->moc()->zqFetch(QStringLiteral("DocumentSchema"), predicate))
            titles.append(o->value(QStringLiteral("title")).toString());
        titles.sort();
        return titles;
    }

    QYTabrinoLibraryPtr library;
};

QStringList titlesOf(DocumentListModel& model)
{
    QStringList list;
    for (int i = 0; i < model.rowCount(); ++i)
        list.append(model.rowAt(i)->text("title"));
    list.sort();
    return list;
}

} // namespace

TEST_F(TagNodesTest, TagNodesListTheirDocumentsAndCountTheirUnconfirmedOnes)
{
    const QYTreeFactory::TreeInput input =
        readTreeInput(*library->moc(), QDateTime::currentDateTimeUtc(), /*showUnconfirmed*/ true, {});
    const QList<QYTreeObjectPtr> nodes = QYTreeFactory::generateContent(input);
    const QYTreeObjectPtr tags = nodeForUID(nodes, QStringLiteral("tags"));
    ASSERT_TRUE(tags);
    QStringList titles;
    for (const QYTreeObjectPtr& child : tags->children())
        titles.append(child->title());
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles.mid(0, 3), (QStringList{QStringLiteral("food"), QStringLiteral("travel"), QStringLiteral("zoo")}));
    EXPECT_EQ(tags->children().last()->uid(), QStringLiteral("tags/unassigned"));

    BadgeCounts counts;
    counts.countNodes(
        nodes, [&](const PredicatePtr& p) { return library->moc()->zqCount(QStringLiteral("DocumentSchema"), p); });
    counts.applyBadges(nodes);
    struct Row
    {
        int child;
        QStringList titles; // listed documents: live ones only
        QString badge;      // the unconfirmed among them
    };
    const QList<Row> rows = {
        {0, {QStringLiteral("Dinner"), QStringLiteral("Snack")}, QStringLiteral("2")},
        {1, {QStringLiteral("Dinner"), QStringLiteral("Flight")}, QStringLiteral("1")},
        {2, {}, QString()},
        {3, {QStringLiteral("Rent")}, QString()},
    };
    for (const Row& row : rows) {
        const QYTreeObjectPtr node = tags->children()[row.child];
        SCOPED_TRACE(node->title().toStdString());
        EXPECT_EQ(titlesMatching(node->predicate()), row.titles);
        EXPECT_EQ(node->badge(), row.badge);
    }

    // A tag taken off the dinner moves its counts at the next pass.
    auto* dinner = dynamic_cast<DocumentSchema*>(
        library->moc()
            ->zqFetch(QStringLiteral("DocumentSchema"), Predicate::parse(QStringLiteral("title == 'Dinner'")))
            .value(0));
    ASSERT_TRUE(dinner);
    dinner->zqSetTag(tags->children()[0]->uid(), false);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    counts.countNodes(
        nodes, [&](const PredicatePtr& p) { return library->moc()->zqCount(QStringLiteral("DocumentSchema"), p); });
    counts.applyBadges(nodes);
    EXPECT_EQ(tags->children()[0]->badge(), QStringLiteral("1"));
    EXPECT_EQ(titlesMatching(tags->children()[0]->predicate()), QStringList{QStringLiteral("Snack")});
}

TEST_F(TagNodesTest, WindowShowsTagNodesAndFiltersByTag)
{
    LibraryWindow window(library->moc(), {});
    window.finishLoading();
    window.show();
    const auto settled = [&] {
        return testsupport::pumpUntil([&] {
            return window.controller()->treesApplied() > 0 && !window.controller()->isBuilding()
                   && !window.documents()->isLoading();
        });
    };
    ASSERT_TRUE(settled());
    const QModelIndex tags = window.tree()->indexOfUid(QStringLiteral("tags"));
    ASSERT_TRUE(tags.isValid());
    ASSERT_EQ(window.tree()->rowCount(tags), 4);
    const QYTreeObjectPtr travel = window.tree()->nodeAt(window.tree()->index(1, 0, tags));
    ASSERT_EQ(travel->title(), QStringLiteral("travel"));

    ASSERT_TRUE(window.selectNode(travel->uid()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(titlesOf(*window.documents()), (QStringList{QStringLiteral("Dinner"), QStringLiteral("Flight")}));
    EXPECT_FALSE(window.isFilterOffered(FilterMenus::Tag)); // the node is the tag filter

    ASSERT_TRUE(window.selectNode(QStringLiteral("tags/unassigned")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(titlesOf(*window.documents()), QStringList{QStringLiteral("Rent")});

    // In the node of all documents the tag menu narrows the list: All, a separator, then the tags.
    ASSERT_TRUE(window.selectNode(QStringLiteral("all")));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(window.isFilterOffered(FilterMenus::Tag));
    EXPECT_EQ(window.documents()->rowCount(), 4);
    window.chooseFilter(FilterMenus::Tag, 2); // "food"
    ASSERT_TRUE(settled());
    EXPECT_EQ(titlesOf(*window.documents()), (QStringList{QStringLiteral("Dinner"), QStringLiteral("Snack")}));
    EXPECT_EQ(window.filterButton(FilterMenus::Tag)->text(), QStringLiteral("food ▾"));
    window.chooseFilter(FilterMenus::Features, 12); // "Confirmed", with the tag
    ASSERT_TRUE(settled());
    EXPECT_TRUE(titlesOf(*window.documents()).isEmpty());
    window.chooseFilter(FilterMenus::Tag, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(titlesOf(*window.documents()), (QStringList{QStringLiteral("Flight"), QStringLiteral("Rent")}));
}
