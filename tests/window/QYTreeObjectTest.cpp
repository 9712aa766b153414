/*
 * Checks how source tree nodes compare, look each other up, announce title changes and build their
 * hash. Trees are put together from shared node pointers, and two helpers give each test fresh
 * nodes, so no node state passes from one test to the next. Equality is by content while
 * nodeForObject goes by identity, and several tests rest on that difference.
 */
#include "window/QYTreeObject.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <gtest/gtest.h>

namespace {

// Sets a fixed uid because a node without one answers with its title, which would blur the
// comparisons and lookups below.
QYTreeObjectPtr node(const QString& uid, const QString& title, QYTreeObject::Kind kind = QYTreeObject::Kind::Plain)
{
    QYTreeObjectPtr n = QYTreeObject::make(title, kind);
    n->setUid(uid);
    return n;
}

// A small tree as the factory builds it: a contact group with two contacts.
QList<QYTreeObjectPtr> tree()
{
    QYTreeObjectPtr all = node(QStringLiteral("all"), QStringLiteral("All"));
    all->setPredicate(Predicate::parse(QStringLiteral("(deleted_ <> TRUE)")));
    QYTreeObjectPtr contacts = node(QStringLiteral("contacts"), QStringLiteral("Contacts"), QYTreeObject::Kind::Group);
    contacts->appendChild(node(QStringLiteral("c1"), QStringLiteral("Acme"), QYTreeObject::Kind::Contact));
    contacts->appendChild(node(QStringLiteral("c2"), QStringLiteral("Bolt"), QYTreeObject::Kind::Contact));
    return {all, contacts};
}

} // namespace

TEST(QYTreeObject, UidFallsBackToTitleAndBadgeHidesZero)
{
    // A default node still has a non-empty title, and uid() returns that title until a uid is set.
    QYTreeObject untitled;
    EXPECT_EQ(untitled.uid(), untitled.title());
    EXPECT_FALSE(untitled.title().isEmpty());
    EXPECT_EQ(untitled.image(), QStringLiteral("Action"));

    // Only the exact text "0" reads back as empty. "00" comes back unchanged, so the test is on
    // the string and not on its numeric value.
    const struct
    {
        QString stored;
        QString read;
    } badges[] = {{QString(), QString()},
                  {QStringLiteral("0"), QString()},
                  {QStringLiteral("00"), QStringLiteral("00")},
                  {QStringLiteral("1.2K"), QStringLiteral("1.2K")}};
    for (const auto& row : badges) {
        untitled.setBadge(row.stored);
        EXPECT_EQ(untitled.badge(), row.read) << row.stored.toStdString();
    }
}

TEST(QYTreeObject, EqualityIgnoresBadgesButNotDimmingOrKind)
{
    const QList<QYTreeObjectPtr> a = tree();
    // Built separately from a, so no node is shared and equality can only come from comparing
    // content.
    QList<QYTreeObjectPtr> b = tree();
    b[0]->setBadge(QStringLiteral("12"));
    // Image and count are left out of the comparison as well. The changes sit on a root and on
    // both children, so the check covers nested nodes too.
    b[1]->children()[0]->setImage(QStringLiteral("Other"));
    b[1]->children()[1]->setCount(7);
    EXPECT_TRUE(QYTreeObject::listsEqual(a, b));

    QList<QYTreeObjectPtr> dimmed = tree();
    // The change is on the last child of the last root, so the comparison has to descend through
    // the whole list to find it.
    dimmed[1]->children()[1]->setDimmed(true);
    EXPECT_FALSE(QYTreeObject::listsEqual(a, dimmed));

    QList<QYTreeObjectPtr> otherPredicate = tree();
    otherPredicate[0]->setPredicate(Predicate::parse(QStringLiteral("star == TRUE")));
    EXPECT_FALSE(QYTreeObject::listsEqual(a, otherPredicate));

    QList<QYTreeObjectPtr> shorter = tree();
    shorter.removeLast();
    EXPECT_FALSE(QYTreeObject::listsEqual(a, shorter));

    // A drop-target node equals a plain node of the same content, not the other way round.
    const QYTreeObjectPtr plain = node(QStringLiteral("x"), QStringLiteral("X"));
    const QYTreeObjectPtr tag = node(QStringLiteral("x"), QStringLiteral("X"), QYTreeObject::Kind::Tag);
    EXPECT_TRUE(plain->isEqual(*tag));
    EXPECT_FALSE(tag->isEqual(*plain));
    // The content is identical here and only the kind differs, Tag against Category.
    EXPECT_FALSE(tag->isEqual(*node(QStringLiteral("x"), QStringLiteral("X"), QYTreeObject::Kind::Category)));
}

TEST(QYTreeObject, LookupsWalkInPreOrderAndNeverReturnTheRoot)
{
    // The uid "dup" is on the root, on a grandchild and on the second child. Pre-order is root, a,
    // Deep, Second, so each lookup shows where it starts and which match it takes first.
    QYTreeObjectPtr root = node(QStringLiteral("dup"), QStringLiteral("Root"));
    QYTreeObjectPtr first = node(QStringLiteral("a"), QStringLiteral("A"));
    QYTreeObjectPtr deep = node(QStringLiteral("dup"), QStringLiteral("Deep"));
    first->appendChild(deep);
    QYTreeObjectPtr second = node(QStringLiteral("dup"), QStringLiteral("Second"));
    root->appendChild(first);
    root->appendChild(second);
    // Run once the whole tree is linked; the parentNode() checks below rely on it.
    root->updateParents();

    EXPECT_EQ(root->childNodeByUID(QStringLiteral("dup")), deep);
    // An empty uid finds nothing.
    EXPECT_EQ(root->childNodeByUID(QString()), nullptr);
    EXPECT_EQ(deep->parentNode(), first);
    EXPECT_EQ(first->parentNode(), root);

    // An equal node is not the same node.
    const QYTreeObjectPtr twin = node(QStringLiteral("a"), QStringLiteral("A"));
    EXPECT_EQ(nodeForObject({root}, twin.get()), nullptr);
    EXPECT_EQ(nodeForObject({root}, first.get()), first);
    // Unlike childNodeByUID, the list lookup also considers the nodes of the list itself, so the
    // root wins over Deep.
    EXPECT_EQ(nodeForUID({root}, QStringLiteral("dup")), root);

    int visited = 0;
    // The walk skips the root, visits first and then deep, and stops there. That makes two visits,
    // with Second never reached, and the return value true reports the stop.
    EXPECT_TRUE(root->enumerateChildrenRecursive([&](const QYTreeObjectPtr& n, bool& stop) {
        ++visited;
        stop = n == deep;
    }));
    EXPECT_EQ(visited, 2);
}

TEST(QYTreeObject, SameTitleTwicePostsOnce)
{
    QYTreeObjectPtr n = node(QStringLiteral("c1"), QStringLiteral("Acme"));
    int posts = 0;
    // The observer is bound to this one node. Its callback refers to the local counter, so it is
    // removed before the test ends.
    const int token = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_updateTreeNodeTitle, n.get(),
                                                                      [&](const Notification&) { ++posts; });
    n->setTitle(QStringLiteral("Acme AG"));
    n->setTitle(QStringLiteral("Acme AG"));
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(n->title(), QStringLiteral("Acme AG"));
}

TEST(QYTreeObject, RecentImportsHashAddsTheDay)
{
    QYTreeObjectPtr recent =
        node(QStringLiteral("filter/recent"), QStringLiteral("Recent"), QYTreeObject::Kind::Import);
    // Without a date the hash is the bare uid; with one, the date is appended directly, with no
    // separator.
    EXPECT_EQ(recent->hashString(), QStringLiteral("filter/recent"));
    recent->setDateString(QStringLiteral("2024-03-10"));
    EXPECT_EQ(recent->hashString(), QStringLiteral("filter/recent2024-03-10"));
}
