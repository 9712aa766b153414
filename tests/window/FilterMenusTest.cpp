#include "window/FilterMenus.h"

#include "foundation/DateUtils.h"
#include "window/PeriodPredicates.h"

#include <gtest/gtest.h>

namespace {

QDateTime day(int y, int m, int d)
{
    return *mura::dateFromDays(qint64(y) * 10000 + m * 100 + d);
}

const QHash<int, QStringList> kNames = {
    {1,
     {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"), QStringLiteral("May"),
      QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"),
      QStringLiteral("Nov"), QStringLiteral("Dec")}},
    {3, {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")}}};

QStringList titles(const QList<FilterItem>& items)
{
    QStringList list;
    for (const FilterItem& item : items)
        list.append(item.separator ? QStringLiteral("-") : item.title);
    return list;
}

} // namespace

TEST(FilterMenus, ButtonsThatRepeatTheNodeAreHidden)
{
    using B = FilterMenus::Button;
    using K = QYTreeObject::Kind;
    const struct
    {
        K kind;
        QList<B> active;
    } rows[] = {{K::Plain, {B::Period, B::Category, B::Contact, B::Tag, B::Features}},
                {K::Journal, {B::Category, B::Contact, B::Tag, B::Features}},
                {K::Category, {B::Period, B::Contact, B::Tag, B::Features}},
                {K::Contact, {B::Period, B::Category, B::Tag, B::Features}},
                {K::Tag, {B::Period, B::Category, B::Contact, B::Features}},
                {K::Star, {B::Period, B::Category, B::Contact, B::Tag, B::Features}}};
    for (const auto& row : rows)
        EXPECT_EQ(FilterMenus::activeButtons(row.kind), row.active) << int(row.kind);

    // A chosen category is ignored in a category node.
    const PredicatePtr category = Predicate::parse(QStringLiteral("category == %@"), {QStringLiteral("c1")});
    const PredicatePtr starred = Predicate::parse(QStringLiteral("star == TRUE"));
    const QHash<B, PredicatePtr> chosen = {{B::Category, category}, {B::Features, starred}};
    EXPECT_EQ(FilterMenus::predicate(FilterMenus::activeButtons(K::Plain), chosen)->format(),
              QStringLiteral("category == \"c1\" AND star == TRUE"));
    EXPECT_EQ(FilterMenus::predicate(FilterMenus::activeButtons(K::Category), chosen)->format(),
              QStringLiteral("star == TRUE"));
    EXPECT_FALSE(FilterMenus::predicate(FilterMenus::activeButtons(K::Plain), {}));
}

TEST(FilterMenus, PeriodMenuKeepsRelativeDaysOnTheDocumentDate)
{
    const QDateTime now = day(2024, 5, 15).addSecs(10 * 3600);
    const QList<FilterItem> items = FilterMenus::periodMenu(now, true, kNames);
    EXPECT_EQ(titles(items),
              (QStringList{QStringLiteral("Period"),    QStringLiteral("-"),         QStringLiteral("Today"),
                           QStringLiteral("Yesterday"), QStringLiteral("-"),         QStringLiteral("30 days"),
                           QStringLiteral("90 days"),   QStringLiteral("12 months"), QStringLiteral("-"),
                           QStringLiteral("May 2024"),  QStringLiteral("Apr 2024"),  QStringLiteral("Mar 2024"),
                           QStringLiteral("Feb 2024"),  QStringLiteral("-"),         QStringLiteral("Q2 2024"),
                           QStringLiteral("Q1 2024"),   QStringLiteral("Q4 2023"),   QStringLiteral("Q3 2023"),
                           QStringLiteral("-"),         QStringLiteral("2024"),      QStringLiteral("2023"),
                           QStringLiteral("2022")}));
    EXPECT_FALSE(items[0].predicate);
    // Today stays on the document date while the months follow the payment date.
    const PredicatePtr today = items[2].predicate;
    EXPECT_EQ(
        today->format(),
        Predicate::parse(QStringLiteral("date >= %@ AND date < %@"), {day(2024, 5, 15), day(2024, 5, 16)})->format());
    EXPECT_EQ(
        items[3].predicate->format(),
        Predicate::parse(QStringLiteral("date >= %@ AND date < %@"), {day(2024, 5, 14), day(2024, 5, 15)})->format());
    EXPECT_EQ(items[9].predicate->format(), period::withYearMonth(2024, 5, 1, true)->format());
    EXPECT_EQ(items[16].predicate->format(), period::withYearMonth(2023, 10, 3, true)->format());
    EXPECT_EQ(items[21].predicate->format(), period::withYear(2022, true)->format());
}

TEST(FilterMenus, RecordAndFeatureMenus)
{
    const QList<FilterItem> contacts =
        FilterMenus::recordMenu(FilterMenus::Contact, {{QStringLiteral("u1"), QStringLiteral("Acme"), {}, false}});
    EXPECT_EQ(titles(contacts), (QStringList{QStringLiteral("Contact"), QStringLiteral("-"), QStringLiteral("Acme")}));
    EXPECT_EQ(contacts[2].predicate->format(), QStringLiteral("contact == \"u1\""));
    // Tags by title, whatever the order they came in, each with its uid bound as a value.
    const QList<FilterItem> tags =
        FilterMenus::recordMenu(FilterMenus::Tag, {{QStringLiteral("u-b"), QStringLiteral("b"), {}, false},
                                                   {QStringLiteral("u-A"), QStringLiteral("A"), {}, false},
                                                   {QStringLiteral("u'c"), QStringLiteral("c"), {}, false}});
    EXPECT_EQ(titles(tags), (QStringList{QStringLiteral("Tag"), QStringLiteral("-"), QStringLiteral("A"),
                                         QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(tags[4].predicate->format(), QStringLiteral("\"u'c\" IN zqTagsUIDList"));
    // A menu without records holds its "All" item and the separator.
    EXPECT_EQ(FilterMenus::recordMenu(FilterMenus::Category, {}).size(), 2);

    const QList<FilterItem> features = FilterMenus::featuresMenu();
    ASSERT_EQ(features.size(), 14);
    for (const FilterItem& item : features)
        if (item.predicate) {
            EXPECT_TRUE(item.predicate->isValid()) << item.title.toStdString();
        }
    // Paid and unpaid concern receipts only.
    EXPECT_EQ(features[9].predicate->format(), QStringLiteral("paymentDate != nil AND doctype == nil"));
    EXPECT_EQ(features[10].predicate->format(), QStringLiteral("paymentDate == nil AND doctype == nil"));
}
