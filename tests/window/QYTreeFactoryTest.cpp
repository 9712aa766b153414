/*
 * Builds source trees from plain input structures, without a library, and checks their nodes, the
 * barrier date for recent documents, and how badges are counted and scheduled. The input's
 * switches decide which root nodes and badge predicates appear, and its fixed current time keeps
 * results independent of the clock. Badge counts are gathered by walking a tree's predicates
 * through a callback, kept apart from the nodes, and then applied to that tree or to a later
 * rebuild of it. The scheduler is driven by hand: changes mark it stale, a tick may start a count,
 * and the count must be reported finished before another can start.
 */
#include "window/QYTreeFactory.h"
#include "window/BadgeScheduler.h"

#include "foundation/DateUtils.h"

#include <gtest/gtest.h>

namespace {

// Lists only the level it is given, so children need a call of their own.
QStringList uids(const QList<QYTreeObjectPtr>& nodes)
{
    QStringList list;
    for (const QYTreeObjectPtr& node : nodes)
        list.append(node->uid());
    return list;
}

// Packs the date into decimal digits, 2024-03-10 becoming 20240310, then adds the hour as seconds,
// 9 giving 32400. The result is dereferenced unchecked, so pass real dates only.
QDateTime at(int y, int m, int d, int h)
{
    return mura::dateFromDays(qint64(y) * 10000 + m * 100 + d)->addSecs(h * 3600);
}

} // namespace

TEST(QYTreeFactory, RootNodesFollowTheSettings)
{
    QYTreeFactory::TreeInput input;
    input.now = at(2024, 3, 10, 9);
    // The payment switch is left at its default, and the list below has no "filter/notpaid": that
    // node has to be asked for.
    input.showContact = input.showCategory = input.showTag = false;
    EXPECT_EQ(uids(QYTreeFactory::generateContent(input)),
              (QStringList{QStringLiteral("all"), QStringLiteral("filter/inbox"), QStringLiteral("filter/starred"),
                           QStringLiteral("filter/empty"), QStringLiteral("filter/recent"),
                           QStringLiteral("journal/trash"), QStringLiteral("journal")}));

    // The payment node goes in after the inbox and shifts the later ones by one, while the three
    // record groups follow the journal. The indexes 6 and 8 to 10 used below depend on this order.
    input.showPayment = input.showContact = input.showCategory = input.showTag = true;
    const QList<QYTreeObjectPtr> all = QYTreeFactory::generateContent(input);
    EXPECT_EQ(uids(all),
              (QStringList{QStringLiteral("all"), QStringLiteral("filter/inbox"), QStringLiteral("filter/notpaid"),
                           QStringLiteral("filter/starred"), QStringLiteral("filter/empty"),
                           QStringLiteral("filter/recent"), QStringLiteral("journal/trash"), QStringLiteral("journal"),
                           QStringLiteral("contacts"), QStringLiteral("categories"), QStringLiteral("tags")}));
    // An empty library: each record group holds only its unassigned node.
    EXPECT_EQ(uids(all[8]->children()), QStringList{QStringLiteral("contacts/unassigned")});
    EXPECT_EQ(uids(all[9]->children()), QStringList{QStringLiteral("category/unassigned")});
    EXPECT_EQ(uids(all[10]->children()), QStringList{QStringLiteral("tags/unassigned")});
    EXPECT_TRUE(all[6]->isTrash());
    EXPECT_EQ(all[6]->kind(), QYTreeObject::Kind::Trash);
    // Two builds from the same data are equal trees.
    EXPECT_TRUE(QYTreeObject::listsEqual(all, QYTreeFactory::generateContent(input)));
}

TEST(QYTreeFactory, RecordNodesAreSortedDimmedAndBadgedByTheSettings)
{
    // Contact, category, tag and unconfirmed switches keep their defaults here; the test relies on
    // categories being shown and unconfirmed badges being off.
    QYTreeFactory::TreeInput input;
    input.now = at(2024, 3, 10, 9);
    // Given out of order as b, A, c, so the sorted result cannot come from the input order. Only A
    // has its last field set, which is what dims its node.
    input.categories = {{QStringLiteral("u-b"), QStringLiteral("b"), {}, false},
                        {QStringLiteral("u-A"), QStringLiteral("A"), {}, true},
                        {QStringLiteral("u-c"), QStringLiteral("c"), QStringLiteral("note"), false}};
    QList<QYTreeObjectPtr> nodes = QYTreeFactory::generateContent(input);
    const QYTreeObjectPtr categories = nodeForUID(nodes, QStringLiteral("categories"));
    ASSERT_TRUE(categories);
    EXPECT_EQ(uids(categories->children()),
              (QStringList{QStringLiteral("u-A"), QStringLiteral("u-b"), QStringLiteral("u-c"),
                           QStringLiteral("category/unassigned")}));
    const QYTreeObjectPtr a = categories->children()[0];
    EXPECT_TRUE(a->isDimmed());
    EXPECT_EQ(a->editable(), std::optional<bool>(true));
    // The unassigned node stands for no record, so it cannot be edited; it also stays last,
    // outside the sorting.
    EXPECT_EQ(categories->children()[3]->editable(), std::optional<bool>(false));
    // Documents are matched by the category's uid, not its title, and deleted or archived ones are
    // left out.
    EXPECT_EQ(a->predicate()->format(),
              QStringLiteral("(deleted_ != TRUE AND archived != TRUE) AND category == \"u-A\""));
    EXPECT_EQ(a->parentNode(), categories);
    // "ShowUnconfirmed" off: record and journal nodes have no badge; on: their unconfirmed documents.
    EXPECT_FALSE(a->badgePredicate());
    // A single date in March 2024 is enough to create the year and month nodes. The month's uid
    // ends in its number, 3, and not in its name, "M3".
    input.journalDates = {at(2024, 3, 1, 9)};
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months.append(QStringLiteral("M%1").arg(m));
    input.periodNames = {{1, months}};
    nodes = QYTreeFactory::generateContent(input);
    ASSERT_TRUE(nodeForUID(nodes, QStringLiteral("journal/2024/3")));
    EXPECT_FALSE(nodeForUID(nodes, QStringLiteral("journal/2024/3"))->badgePredicate());
    input.showUnconfirmed = true;
    nodes = QYTreeFactory::generateContent(input);
    // Looked up again because every build makes new nodes: the node held in "a" belongs to the
    // first tree and still has no badge predicate.
    const PredicatePtr badge = nodeForUID(nodes, QStringLiteral("u-A"))->badgePredicate();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->format().contains(QStringLiteral("confirmed != TRUE"))) << badge->format().toStdString();
    // A month counts its own unconfirmed documents, not the whole library's.
    const PredicatePtr march = nodeForUID(nodes, QStringLiteral("journal/2024/3"))->badgePredicate();
    ASSERT_TRUE(march);
    EXPECT_TRUE(march->format().contains(QStringLiteral("date >= "))) << march->format().toStdString();
}

TEST(QYTreeFactory, RecentBarrier)
{
    const QDateTime now = at(2024, 3, 10, 15);
    // Converts to seconds as a double, which holds present-day times to well below a second.
    const auto seconds = [](const QDateTime& d) { return double(d.toMSecsSinceEpoch()) / 1000.0; };
    const struct
    {
        std::optional<QDateTime> newest;
        double reset;
        QDateTime expected;
        const char* why;
    } rows[] = {
        {at(2024, 3, 10, 9), 0, at(2024, 3, 9, 9), "a day before the newest import"},
        {at(2024, 3, 10, 9), seconds(at(2024, 3, 10, 12)), at(2024, 3, 10, 12), "a later reset moves it"},
        {at(2024, 3, 10, 9), seconds(at(2024, 3, 1, 12)), at(2024, 3, 9, 9), "an earlier reset does not"},
        {std::nullopt, 0, at(2024, 3, 10, 0), "nothing imported: the start of today"},
        // A reset of 12:00:37 is kept to the second, not rounded to the 128 s steps of a float.
        {at(2024, 3, 10, 9), seconds(at(2024, 3, 10, 12).addSecs(37)), at(2024, 3, 10, 12).addSecs(37), "exact reset"},
    };
    // The barrier is the later of the newest import less one day and the reset. With an import on
    // March 10 at 9:00 the first is March 9 at 9:00, so a reset on March 10 at 12:00 wins and one
    // on March 1 loses. Without an import or a reset, 15:00 falls back to midnight of the same
    // day.
    for (const auto& row : rows)
        EXPECT_EQ(QYTreeFactory::recentBarrier(row.newest, row.reset, now), row.expected) << row.why;
}

TEST(BadgeCounts, CountsAreCachedByPredicateAndShownCompact)
{
    QYTreeFactory::TreeInput input;
    input.now = at(2024, 3, 10, 9);
    const QList<QYTreeObjectPtr> nodes = QYTreeFactory::generateContent(input);
    BadgeCounts counts;
    int calls = 0;
    // The callback stands in for the store: predicates that mention the star count 1234 documents,
    // the others none.
    counts.countNodes(nodes, [&](const PredicatePtr& p) {
        ++calls;
        return p->format().contains(QStringLiteral("star")) ? qint64(1234) : qint64(0);
    });
    EXPECT_GT(calls, 3);
    counts.applyBadges(nodes);
    EXPECT_EQ(nodeForUID(nodes, QStringLiteral("filter/starred"))->badge(), QStringLiteral("1.2K"));
    EXPECT_EQ(nodeForUID(nodes, QStringLiteral("filter/inbox"))->badge(), QString());
    // The node for all documents is not counted and keeps -1, which tells it apart from a node
    // counted as 0.
    EXPECT_EQ(nodeForUID(nodes, QStringLiteral("all"))->count(), -1);

    // A rebuilt tree shows the known count at once; a count of 0 takes the badge away.
    const QList<QYTreeObjectPtr> rebuilt = QYTreeFactory::generateContent(input);
    // Nothing is counted between the rebuild and this call; the new nodes get their numbers
    // because their predicates match those counted before.
    counts.applyBadges(rebuilt);
    EXPECT_EQ(nodeForUID(rebuilt, QStringLiteral("filter/starred"))->badge(), QStringLiteral("1.2K"));
    // Counting again replaces the stored 1234 by 0, so the old badge does not linger.
    counts.countNodes(rebuilt, [](const PredicatePtr&) { return qint64(0); });
    counts.applyBadges(rebuilt);
    EXPECT_EQ(nodeForUID(rebuilt, QStringLiteral("filter/starred"))->badge(), QString());
}

TEST(BadgeScheduler, ACountLongerThanATickIsNotCancelledAndChangesAreCountedAfterIt)
{
    int started = 0;
    BadgeScheduler scheduler([&] { ++started; });
    EXPECT_FALSE(scheduler.tick()); // nothing stale
    scheduler.markStale();
    scheduler.markStale(); // several changes, one count
    // A tick returns true only when it starts a count, and starting one uses up the stale mark.
    EXPECT_TRUE(scheduler.tick());
    EXPECT_EQ(started, 1);
    // Changes keep coming while the count runs over many ticks: none restarts it.
    for (int i = 0; i < 5; ++i) {
        // The mark is kept while the count runs, and five of them still lead to a single further
        // count.
        scheduler.markStale();
        EXPECT_FALSE(scheduler.tick());
    }
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(scheduler.isCounting());
    scheduler.finished();
    // The changes made during the count are counted by the next tick.
    EXPECT_TRUE(scheduler.tick());
    EXPECT_EQ(started, 2);
    scheduler.finished();
    // No change was marked since the second count started, so there is nothing left to do.
    EXPECT_FALSE(scheduler.tick());
    scheduler.markStale();
    // Stopping wins over the pending mark: the next tick starts nothing and the total stays at 2.
    scheduler.stop();
    EXPECT_FALSE(scheduler.tick());
    EXPECT_EQ(started, 2);
}
