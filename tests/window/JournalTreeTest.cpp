/*
 * Checks the tree that groups documents by period, and the date predicates behind its nodes. A
 * list of dates, the settings and a table of period names go into JournalTree::build, and the
 * tests read back the uids, titles and predicates of the nodes. Predicates are compared as text: a
 * node's format() must equal that of a range built from the expected bounds, so no document is
 * evaluated here. The same bounds show that neighbouring periods share a boundary, with the end
 * being the first day of the next period.
 */
#include "window/JournalTree.h"
#include "window/PeriodPredicates.h"

#include "foundation/DateUtils.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Packs the date into one number, so 2024, 5, 15 becomes 20240515, and lets dateFromDays turn it
// into a QDateTime. The result is dereferenced unchecked, so pass real calendar dates.
QDateTime day(int y, int m, int d)
{
    return *mura::dateFromDays(qint64(y) * 10000 + m * 100 + d);
}

// Formats the expected bounds with the same code as the tested predicates, so a comparison checks
// the bounds and the chosen date attribute, not the wording.
QString rangeText(const QDateTime& start, const QDateTime& end, bool payment = false)
{
    return period::range(start, end, payment)->format();
}

// The key is the length of a period in months, so its list holds 12 / key names: twelve for 1,
// four for 3, three for 4, two for 6. Weeks have no entry.
QHash<int, QStringList> names()
{
    return {{1,
             {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"), QStringLiteral("April"),
              QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"), QStringLiteral("August"),
              QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"),
              QStringLiteral("December")}},
            {3, {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")}},
            {4, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}},
            {6, {QStringLiteral("S1"), QStringLiteral("S2")}}};
}

// noDate is the number of documents that lack the date; it decides whether a tree with years also
// gets the node "journal/others".
QYTreeObjectPtr build(const QList<QDateTime>& dates, JournalTree::Settings settings, qint64 noDate = 0)
{
    return JournalTree::build(dates, settings, names(), noDate, nullptr);
}

// Lists the direct children in tree order, so comparing the result checks order as well as
// content.
QStringList uids(const QYTreeObjectPtr& node)
{
    QStringList list;
    for (const QYTreeObjectPtr& child : node->children())
        list.append(child->uid());
    return list;
}

} // namespace

TEST(PeriodPredicates, RangesOfMonthsYearsAndSteps)
{
    // forDate cuts the calendar year into blocks of the given step, counted from January. For May
    // and step 4 the block index is (5 - 1) / 4 = 1, the second block, which runs from May 1 to
    // September 1.
    const struct
    {
        PredicatePtr predicate;
        QDateTime start, end;
        const char* why;
    } rows[] = {
        {period::withYearMonth(2024, 12, 1, false), day(2024, 12, 1), day(2025, 1, 1),
         "december runs into the next year"},
        {period::withYearMonth(2024, 11, 3, false), day(2024, 11, 1), day(2025, 2, 1), "three months from november"},
        {period::withYearMonth(2024, 5, 0, false), day(2024, 5, 1), day(2024, 6, 1), "zero months count as one"},
        {period::withYearMonth(2024, 5, -4, false), day(2024, 5, 1), day(2024, 6, 1), "negative counts as one"},
        {period::withYear(2024, false), day(2024, 1, 1), day(2025, 1, 1), "a year"},
        {period::forDate(day(2024, 5, 15), 1, false), day(2024, 5, 1), day(2024, 6, 1), "step 1: the month"},
        {period::forDate(day(2024, 5, 15), 3, false), day(2024, 4, 1), day(2024, 7, 1), "step 3: the quarter"},
        {period::forDate(day(2024, 5, 15), 4, false), day(2024, 5, 1), day(2024, 9, 1), "step 4: the trimester"},
        {period::forDate(day(2024, 5, 15), 6, false), day(2024, 1, 1), day(2024, 7, 1), "step 6: the half year"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.predicate->format(), rangeText(row.start, row.end)) << row.why;

    // The last argument switches the predicate from the document's date to its payment date.
    EXPECT_TRUE(period::withYear(2024, true)->format().startsWith(QStringLiteral("paymentDate >= ")));
    // Months roll over in both directions; a day past the month's end is its last day.
    EXPECT_EQ(*period::dateWithYear(2024, 13), day(2025, 1, 1));
    EXPECT_EQ(*period::dateWithYear(2024, 0), day(2023, 12, 1));
    // 2024 is a leap year, so day 31 becomes February 29; in 2023 the same month ends on the 28th.
    EXPECT_EQ(*period::dateWithYear(2024, 2, 31), day(2024, 2, 29));
    EXPECT_EQ(*period::dateWithYear(2023, 2, 30), day(2023, 2, 28));
}

TEST(JournalTree, FinancialYearIsTheYearItStartsIn)
{
    // With a start on April 1, March 31, 2024 still belongs to the year begun in 2023, and the
    // next day opens 2024.
    EXPECT_EQ(JournalTree::financialYear(day(2024, 3, 31), 1, 4), 2023);
    EXPECT_EQ(JournalTree::financialYear(day(2024, 4, 1), 1, 4), 2024);
    EXPECT_EQ(JournalTree::financialYear(day(2024, 1, 1), 1, 1), 2024);
    EXPECT_EQ(JournalTree::financialYear(day(2024, 12, 31), 1, 1), 2024);
}

TEST(JournalTree, MonthsFromTheFirstOfJanuary)
{
    // One date is enough for a year to get all its months, and the newer year comes first.
    const QYTreeObjectPtr journal = build({day(2024, 6, 1), day(2023, 2, 2)}, {});
    EXPECT_EQ(journal->uid(), QStringLiteral("journal"));
    EXPECT_TRUE(journal->isSourceGroup());
    EXPECT_EQ(uids(journal), (QStringList{QStringLiteral("journal/2024"), QStringLiteral("journal/2023")}));
    const QYTreeObjectPtr year = journal->children()[0];
    EXPECT_EQ(year->title(), QStringLiteral("2024"));
    // Fatal on a wrong count, because the loop below indexes twelve children.
    ASSERT_EQ(year->children().size(), 12);
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(year->children()[m - 1]->uid(), QStringLiteral("journal/2024/%1").arg(m));
        EXPECT_EQ(year->children()[m - 1]->title(), names()[1][m - 1]);
    }
    EXPECT_EQ(year->children()[11]->predicate()->format(), rangeText(day(2024, 12, 1), day(2025, 1, 1)));
}

TEST(JournalTree, MonthsFromTheFifteenthOfApril)
{
    JournalTree::Settings settings;
    settings.financialYearDay = 15;
    settings.financialYearMonth = 4;
    // April 14, 2025 is the last day of the year that began on April 15, 2024. value(0) gives a
    // null pointer when there is no year, which the next line catches.
    const QYTreeObjectPtr year = build({day(2025, 4, 14)}, settings)->children().value(0);
    ASSERT_TRUE(year);
    EXPECT_EQ(year->title(), QStringLiteral("2024 / 25"));
    EXPECT_EQ(year->predicate()->format(), rangeText(day(2024, 4, 15), day(2025, 4, 15)));
    // Month uids combine the year the financial year starts in with the calendar month, so January
    // 2025 is "journal/2024/1".
    QStringList expected;
    for (int m : {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3})
        expected.append(QStringLiteral("journal/2024/%1").arg(m));
    EXPECT_EQ(uids(year), expected);
    // A period from the 15th to the 15th touches two calendar months, so its title names both.
    EXPECT_EQ(year->children()[0]->title(), QStringLiteral("April / May"));
    EXPECT_EQ(year->children()[11]->title(), QStringLiteral("March / April"));
    EXPECT_EQ(year->children()[0]->predicate()->format(), rangeText(day(2024, 4, 15), day(2024, 5, 15)));
}

TEST(JournalTree, StartOnTheThirtyFirstIsClampedSoEveryMonthHasItsNode)
{
    JournalTree::Settings settings;
    settings.financialYearDay = 31;
    settings.financialYearMonth = 1;
    const QYTreeObjectPtr year = build({day(2024, 3, 1)}, settings)->children().value(0);
    ASSERT_TRUE(year);
    ASSERT_EQ(year->children().size(), 12);
    // January 31 to February 29, then February 29 to March 31: the periods tile the year.
    EXPECT_EQ(year->children()[0]->predicate()->format(), rangeText(day(2024, 1, 31), day(2024, 2, 29)));
    // The period ends on March 31, not March 29: the configured day 31 is applied afresh to each
    // month, and February's shortening does not carry over.
    EXPECT_EQ(year->children()[1]->predicate()->format(), rangeText(day(2024, 2, 29), day(2024, 3, 31)));
}

TEST(JournalTree, GroupingsOtherThanTheKnownOnesAreMonths)
{
    // 3, 4 and 6 give 12 / grouping children. The other values here fall back to months, even 2
    // and 12, which also divide the year evenly.
    const struct
    {
        int grouping;
        int children;
    } rows[] = {{1, 12}, {2, 12}, {12, 12}, {0, 12}, {3, 4}, {4, 3}, {6, 2}};
    for (const auto& row : rows) {
        JournalTree::Settings settings;
        settings.grouping = row.grouping;
        EXPECT_EQ(build({day(2024, 6, 1)}, settings)->children()[0]->children().size(), row.children)
            << "grouping " << row.grouping;
    }
    JournalTree::Settings quarters;
    quarters.grouping = 3;
    quarters.financialYearMonth = 4;
    const QYTreeObjectPtr year = build({day(2024, 6, 1)}, quarters)->children()[0];
    // Quarters are numbered by their place in the financial year, unlike months: quarter 1 starts
    // in April here.
    EXPECT_EQ(uids(year), (QStringList{QStringLiteral("journal/2024/1"), QStringLiteral("journal/2024/2"),
                                       QStringLiteral("journal/2024/3"), QStringLiteral("journal/2024/4")}));
    EXPECT_EQ(year->children()[0]->predicate()->format(), rangeText(day(2024, 4, 1), day(2024, 7, 1)));
}

TEST(JournalTree, WeeksEndAtTheYearsEndAndHaveUniqueUids)
{
    // German weeks start on Monday and American ones on Sunday, yet both locales must give the
    // same periods, counted in sevens from January 1.
    for (const char* locale : {"de_DE", "en_US"}) {
        JournalTree::Settings settings;
        settings.grouping = 52;
        settings.localeName = QString::fromLatin1(locale);
        const QYTreeObjectPtr year = build({day(2024, 6, 1)}, settings)->children()[0];
        // 2024 has 366 days, which is 52 full weeks and two days, so a short 53rd week holds
        // December 30 and 31.
        ASSERT_EQ(year->children().size(), 53) << locale;
        // A set drops duplicates, so a repeated uid would make it smaller than 53. Calendar week
        // numbers would repeat here, since December 30, 2024 already counts as week 1 of the next
        // year.
        QSet<QString> seen;
        for (const QYTreeObjectPtr& week : year->children())
            seen.insert(week->uid());
        EXPECT_EQ(seen.size(), 53) << locale;
        EXPECT_EQ(year->children()[0]->predicate()->format(), rangeText(day(2024, 1, 1), day(2024, 1, 8)));
        // The last week stops at the year's end, so early January is listed under 2025 only.
        EXPECT_EQ(year->children()[52]->predicate()->format(), rangeText(day(2024, 12, 30), day(2025, 1, 1)));
        EXPECT_EQ(year->children()[52]->uid(), QStringLiteral("journal/2024/week_53"));
    }
}

TEST(JournalTree, TheNoDateNode)
{
    // No dated documents: the no-date node alone, whatever its count.
    const QYTreeObjectPtr empty = build({}, {});
    EXPECT_EQ(uids(empty), QStringList{QStringLiteral("journal/others")});
    // With years it appears only when documents lack the date.
    EXPECT_EQ(uids(build({day(2024, 1, 5)}, {}, 0)), QStringList{QStringLiteral("journal/2024")});
    EXPECT_EQ(uids(build({day(2024, 1, 5)}, {}, 2)),
              (QStringList{QStringLiteral("journal/2024"), QStringLiteral("journal/others")}));

    JournalTree::Settings payment;
    payment.paymentDateSignificant = true;
    const QYTreeObjectPtr others = build({}, payment)->children()[0];
    // The payment setting must reach the predicate of this node. Equality alone would also hold if
    // both sides were wrong, so the next two checks pin down the text.
    EXPECT_EQ(others->predicate()->format(), JournalTree::noDatePredicate(true)->format());
    EXPECT_TRUE(others->predicate()->format().contains(QStringLiteral("paymentDate == nil")));
    EXPECT_TRUE(others->predicate()->format().contains(QStringLiteral("busy == nil OR busy == FALSE")));
}
