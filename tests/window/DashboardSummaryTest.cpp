/*
 * Checks the numbers and texts behind the dashboard, from single receipts up to the whole summary.
 * The first tests build receipts by hand, pass them through DashboardSummary by way of summaryOf,
 * and look up the resulting map by key, comparing display texts and exact Decimal values. The
 * later tests put documents into a real store and take the receipts from there, either one record
 * at a time with DashboardReceipt::of or all at once with DashboardSnapshot::read, and hold the
 * two readings against each other. The last test adds a DashboardReceiptCache and tells a kept
 * list from a newly read one by whether the two lists share their data. Where a store is used, it
 * must be filled before the snapshot is read, and a change must be saved or processed before the
 * cache is asked again.
 */
#include "window/DashboardSummary.h"
#include "window/DashboardReceiptCache.h"
#include "window/DashboardSnapshot.h"

#include "../library/LibraryFixture.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"
#include "model/TagSchema.h"

#include "store/StoreSetup.h"

#include "foundation/DateUtils.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

namespace {

using librarytest::LibraryFixture;

// Midnight in local time, as QDateTime takes it when no zone is given. All dates here are made
// this way, so the distance between two of them is a matter of calendar days.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

// Amounts are written as text and parsed, so that 25.21 is exactly that and the tests can compare
// with == instead of a tolerance, which a detour through double would call for.
Decimal dec(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// A receipt in the library's currency: gross, its net, dated (and paid) on `date`.
DashboardReceipt receipt(bool credit, const char* gross, const char* net, const QDateTime& date)
{
    DashboardReceipt r;
    r.credit = credit;
    // Both dates start out equal. A test about payment dates changes periodDate afterwards and
    // leaves significantDate alone, so the two can be told apart in the result.
    r.significantDate = date;
    r.periodDate = date;
    // The plain amounts stay positive for an expense too, and only the signed pair carries the
    // direction: an expense of 59.50 has amountNormalized 59.50 and signedAmountNormalized -59.50.
    // A test that overwrites one of the four has to think of the others if the sums it checks use
    // them.
    r.amountNormalized = dec(gross);
    r.netNormalized = dec(net);
    r.signedAmountNormalized = credit ? dec(gross) : -dec(gross);
    r.signedNetNormalized = credit ? dec(net) : -dec(net);
    // Without a sign, also for an expense: 107 gross and 100 net give a tax of 7. The summary has
    // to bring in the direction itself, which the tax test relies on.
    r.tax = dec(gross) - dec(net);
    r.currencyCode = QStringLiteral("EUR");
    return r;
}

// Currency, locale and month names are fixed here, so the expected texts do not depend on the
// machine the tests run on.
DashboardSummary::Settings settings(bool showNet = false)
{
    DashboardSummary::Settings s;
    s.showNet = showNet;
    s.currency = QStringLiteral("EUR");
    s.locale = QStringLiteral("en_US");
    // The empty entry at the front takes index 0, so that a month's number from QDate, 1 to 12, is
    // also its index: 1 is "Jan" and 12 is "Dec". Without it the names would be shifted by one.
    s.monthNames = {QString(),
                    QStringLiteral("Jan"),
                    QStringLiteral("Feb"),
                    QStringLiteral("Mar"),
                    QStringLiteral("Apr"),
                    QStringLiteral("May"),
                    QStringLiteral("Jun"),
                    QStringLiteral("Jul"),
                    QStringLiteral("Aug"),
                    QStringLiteral("Sep"),
                    QStringLiteral("Oct"),
                    QStringLiteral("Nov"),
                    QStringLiteral("Dec")};
    return s;
}

// A missing summary is recorded as a failure and replaced by an empty map. The caller can then go
// on looking up keys, which gives default values, instead of reading an empty optional.
QVariantMap summaryOf(const QList<DashboardReceipt>& receipts, bool showNet = false,
                      const QList<DashboardTag>& tags = {})
{
    const auto summary =
        DashboardSummary(settings(showNet), tags).calculateValuesWithTitle(QStringLiteral("All"), receipts);
    EXPECT_TRUE(summary.has_value());
    return summary.value_or(QVariantMap());
}

// Joins each entry's title and mode with a bar, so one comparison covers both. An entry without a
// mode still gets the bar: "Contact 0|" is an ordinary group, "Others|others" the folded one.
QStringList titles(const QVariantList& entries)
{
    QStringList list;
    for (const QVariant& e : entries)
        list.append(e.toMap().value(QStringLiteral("title")).toString() + QLatin1Char('|')
                    + e.toMap().value(QStringLiteral("mode")).toString());
    return list;
}

} // namespace

// Income and expenses: the sides split on `credit` (no flag is an expense), the totals are signed,
// the sides' sums are not, and the switch chooses net or gross for the chart.
TEST(DashboardSummaryTest, SidesTotalsAndTheNetSwitch)
{
    // Worked through: gross is 119.00 - 59.50 - 30.00 = 29.50 and net is 100.00 - 50.00 - 25.21 =
    // 24.79. The expense side alone is 59.50 + 30.00 = 89.50 gross and 50.00 + 25.21 = 75.21 net,
    // both without a minus.
    DashboardReceipt unflagged = receipt(false, "30.00", "25.21", day(2024, 3, 9));
    const QList<DashboardReceipt> receipts{receipt(true, "119.00", "100.00", day(2024, 3, 1)),
                                           receipt(false, "59.50", "50.00", day(2024, 3, 20)), unflagged};
    // The counts and the gross and net totals are expected to be the same in both passes. Only the
    // chart's values and its profit title follow the switch.
    for (const bool showNet : {false, true}) {
        const QVariantMap s = summaryOf(receipts, showNet);
        EXPECT_EQ(s.value(QStringLiteral("count")).toInt(), 3);
        EXPECT_EQ(s.value(QStringLiteral("gross")).toString(), QStringLiteral("29.50"));
        EXPECT_EQ(s.value(QStringLiteral("net")).toString(), QStringLiteral("24.79"));
        const QVariantMap credit = s.value(QStringLiteral("credit")).toMap();
        const QVariantMap debit = s.value(QStringLiteral("debit")).toMap();
        EXPECT_EQ(credit.value(QStringLiteral("count")).toInt(), 1);
        EXPECT_EQ(debit.value(QStringLiteral("count")).toInt(), 2);
        EXPECT_EQ(debit.value(QStringLiteral("gross")).toString(), QStringLiteral("89.50"));
        EXPECT_EQ(debit.value(QStringLiteral("grossValue")).value<Decimal>(), dec("89.50"));
        // All three receipts are from March 2024, so the chart has a single period and index 0 is
        // March. If the list were empty, value(0) would give an invalid variant and the lookups
        // below would fail on default values without a crash.
        const QVariantMap march =
            s.value(QStringLiteral("barChart")).toMap().value(QStringLiteral("items")).toList().value(0).toMap();
        EXPECT_EQ(march.value(QStringLiteral("creditValue")).value<Decimal>(), showNet ? dec("100.00") : dec("119.00"));
        EXPECT_EQ(march.value(QStringLiteral("debitValue")).value<Decimal>(), showNet ? dec("75.21") : dec("89.50"));
        EXPECT_EQ(march.value(QStringLiteral("revenueValue")).value<Decimal>(), showNet ? dec("24.79") : dec("29.50"));
        EXPECT_EQ(march.value(QStringLiteral("revenueTitle")).toString(),
                  showNet ? QStringLiteral("Profit: 24.79") : QStringLiteral("Profit: 29.50"));
    }
}

// Months from the first document's month to the last one's, across a year's end, when they lie
// less than 400 days apart; calendar years (numbers) from 400 days on.
TEST(DashboardSummaryTest, ChartByMonthOrByYear)
{
    // The pair from 2023-01-01 sits on both sides of the limit: to 2024-02-04 it is 365 + 34 = 399
    // days and gives fourteen months, one day more gives two years. The second case has both dates
    // in one month and still needs one label. The last one spans 731 days, and 2022 and 2023 are
    // listed although no receipt falls in them.
    const struct
    {
        QDateTime first, last;
        // A variant list, because month labels are strings while year labels are integers. The
        // title check below uses the type of the first label to know which of the two a case
        // expects.
        QVariantList labels;
    } cases[] = {
        {day(2023, 11, 20),
         day(2024, 2, 3),
         {QStringLiteral("Nov"), QStringLiteral("Dec"), QStringLiteral("Jan"), QStringLiteral("Feb")}},
        {day(2024, 5, 5), day(2024, 5, 28), {QStringLiteral("May")}},
        {day(2023, 1, 1),
         day(2024, 2, 4), // 399 days
         {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
          QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
          QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
          QStringLiteral("Jan"), QStringLiteral("Feb")}},
        {day(2023, 1, 1), day(2024, 2, 5), {2023, 2024}}, // 400 days
        {day(2021, 12, 31), day(2024, 1, 1), {2021, 2022, 2023, 2024}},
    };
    for (const auto& c : cases) {
        const QVariantMap chart = summaryOf({receipt(true, "10", "10", c.first), receipt(false, "4", "4", c.last)})
                                      .value(QStringLiteral("barChart"))
                                      .toMap();
        EXPECT_EQ(chart.value(QStringLiteral("labels")).toList(), c.labels) << c.first.toString().toStdString();
        // Each label needs its own item, including periods in which nothing was received or spent,
        // since the chart pairs them by position.
        EXPECT_EQ(chart.value(QStringLiteral("items")).toList().size(), c.labels.size());
        EXPECT_EQ(chart.value(QStringLiteral("title")).toString(),
                  c.labels.first().typeId() == QMetaType::Int ? QStringLiteral("Years") : QStringLiteral("Months"));
    }
}

// Where payment dates count, a period holds the documents paid in it; one paid in another month
// counts there, one not paid in none.
TEST(DashboardSummaryTest, PeriodsFollowThePaymentDate)
{
    // Its significantDate stays on January 10 while it counts in February. That January date is
    // what opens the chart in January, although no amount ends up there.
    DashboardReceipt paidLater = receipt(true, "50", "50", day(2024, 1, 10));
    paidLater.periodDate = day(2024, 2, 2);
    DashboardReceipt unpaid = receipt(true, "7", "7", day(2024, 1, 12));
    // An invalid date stands for not paid. The receipt's 7 must show up in neither month.
    unpaid.periodDate = QDateTime();
    const QVariantList items = summaryOf({paidLater, unpaid, receipt(true, "1", "1", day(2024, 2, 20))})
                                   .value(QStringLiteral("barChart"))
                                   .toMap()
                                   .value(QStringLiteral("items"))
                                   .toList();
    // January holds 0 and February 50 + 1 = 51. A January of 50 or 57 would mean that the
    // document's date had been used in place of the payment date. The size is asserted first
    // because the lines after it index the list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("creditValue")).value<Decimal>(), Decimal(0));
    EXPECT_EQ(items[1].toMap().value(QStringLiteral("creditValue")).value<Decimal>(), Decimal(51));
}

// Ten groups are listed as they are; eleven give the nine largest, "Others" and the two it holds;
// what no group holds ends the list as "Unassigned".
TEST(DashboardSummaryTest, GroupListsFoldTheSmallOnesAndNameTheUnassigned)
{
    // Both sides of the limit: ten groups plus the unassigned entry make 11 lines, eleven groups
    // make 9 + "Others" + 2 + the unassigned entry = 13.
    for (const int groups : {10, 11}) {
        QList<DashboardReceipt> receipts;
        for (int i = 0; i < groups; ++i) {
            DashboardReceipt r = receipt(false, "1", "1", day(2024, 4, 1));
            // The amounts fall from 100 by one per contact, so no two groups tie and the order by
            // size is certain. With eleven contacts the nine largest are 100 down to 92, and 91
            // and 90 are left to be folded. The values checked are gross, so changing this one
            // field is enough.
            r.amountNormalized = Decimal(100 - i);
            r.contact = QStringLiteral("c%1").arg(i);
            r.contactTitle = QStringLiteral("Contact %1").arg(i);
            receipts.append(r);
        }
        // At 5 this is smaller than any group, yet it must neither be folded into "Others" nor
        // count towards the ten. It keeps its own line at the very end.
        receipts.append(receipt(false, "5", "5", day(2024, 4, 2))); // no contact
        const QVariantList contacts =
            summaryOf(receipts).value(QStringLiteral("debit")).toMap().value(QStringLiteral("contact")).toList();
        const QStringList shown = titles(contacts);
        if (groups == 10) {
            ASSERT_EQ(shown.size(), 11);
            EXPECT_EQ(shown.first(), QStringLiteral("Contact 0|"));
            EXPECT_EQ(shown[9], QStringLiteral("Contact 9|"));
        } else {
            ASSERT_EQ(shown.size(), 13);
            EXPECT_EQ(shown[8], QStringLiteral("Contact 8|"));
            EXPECT_EQ(shown[9], QStringLiteral("Others|others"));
            // "Others" carries the sum of what it folds, 181, and the entries it holds follow
            // directly after it with the mode "next". A reader that adds up the whole list would
            // count these two twice.
            EXPECT_EQ(contacts[9].toMap().value(QStringLiteral("value")).value<Decimal>(), Decimal(91 + 90));
            EXPECT_EQ(shown[10], QStringLiteral("Contact 9|next"));
            EXPECT_EQ(shown[11], QStringLiteral("Contact 10|next"));
        }
        EXPECT_EQ(shown.last(), QStringLiteral("Unassigned|unassigned"));
        EXPECT_EQ(contacts.last().toMap().value(QStringLiteral("value")).value<Decimal>(), Decimal(5));
    }
}

// Every active tag has an entry, also one no receipt carries; sorted by title without case.
TEST(DashboardSummaryTest, TagsEachWithTheirSides)
{
    DashboardReceipt income = receipt(true, "80", "80", day(2024, 6, 1));
    income.tags = {QStringLiteral("t-travel")};
    DashboardReceipt expense = receipt(false, "30", "30", day(2024, 6, 2));
    // An expense with two tags is not divided between them: travel still gets the full 30 below.
    // The sums over all tags can therefore be more than the totals.
    expense.tags = {QStringLiteral("t-travel"), QStringLiteral("t-office")};
    const QVariantList tags = summaryOf({income, expense}, false,
                                        {{QStringLiteral("t-travel"), QStringLiteral("travel")},
                                         {QStringLiteral("t-unused"), QStringLiteral("Archive box")},
                                         {QStringLiteral("t-office"), QStringLiteral("Office")},
                                         {QStringLiteral("t-none"), QString()}})
                                  .value(QStringLiteral("tags"))
                                  .toList();
    QStringList order;
    for (const QVariant& t : tags)
        order.append(t.toMap().value(QStringLiteral("title")).toString());
    // A tag without a title is listed as "?", which sorts before the letters. The positions used
    // below follow from this order: 1 is the unused tag, 3 is travel.
    EXPECT_EQ(order, (QStringList{QStringLiteral("?"), QStringLiteral("Archive box"), QStringLiteral("Office"),
                                  QStringLiteral("travel")}));
    const QVariantMap travel = tags[3].toMap();
    EXPECT_EQ(travel.value(QStringLiteral("creditValue")).value<Decimal>(), Decimal(80));
    EXPECT_EQ(travel.value(QStringLiteral("debitValue")).value<Decimal>(), Decimal(30));
    // Income less expense, 80 - 30, as display text, while the two sides are kept as positive
    // Decimals.
    EXPECT_EQ(travel.value(QStringLiteral("sum")).toString(), QStringLiteral("50.00"));
    EXPECT_EQ(tags[1].toMap().value(QStringLiteral("value")).value<Decimal>(), Decimal(0));
}

// Taxes in the library's currency alone are a bare amount; with another currency each line names
// its currency, the library's first; an expense side shows its taxes positive.
TEST(DashboardSummaryTest, TaxTextsByCurrency)
{
    // Gross and net are zero, so this receipt adds nothing but its tax, which is set by hand since
    // the helper would have derived 0 from the two amounts.
    DashboardReceipt dollars = receipt(false, "0", "0", day(2024, 7, 1));
    dollars.currencyCode = QStringLiteral("USD");
    dollars.tax = dec("8.00");
    DashboardReceipt noCurrency = receipt(false, "0", "0", day(2024, 7, 1));
    // With an empty currency code its 3.00 must not be taken for euros: the euro line below stays
    // at 12.00 and does not become 9.00.
    noCurrency.currencyCode.clear();
    noCurrency.tax = dec("3.00");
    const QList<DashboardReceipt> euros{receipt(true, "119", "100", day(2024, 7, 1)),
                                        receipt(false, "107", "100", day(2024, 7, 2))};
    // The total is signed, 19 - 7 = 12, while the expense side on its own shows 7.00 without the
    // minus.
    EXPECT_EQ(summaryOf(euros).value(QStringLiteral("tax")).toString(), QStringLiteral("12.00"));
    EXPECT_EQ(summaryOf(euros).value(QStringLiteral("debit")).toMap().value(QStringLiteral("tax")).toString(),
              QStringLiteral("7.00"));
    EXPECT_EQ(summaryOf(euros + QList<DashboardReceipt>{dollars, noCurrency}).value(QStringLiteral("tax")).toString(),
              QStringLiteral("12.00 EUR<br>-8.00 USD<br>"));
}

// Plain documents only (no receipts): empty dates, zero sums, one empty period.
TEST(DashboardSummaryTest, NoReceipts)
{
    const QVariantMap s = summaryOf({});
    EXPECT_EQ(s.value(QStringLiteral("count")).toInt(), 0);
    // With nothing to date or tax, the texts are empty. The sums differ in that they are still
    // shown as "0.00".
    EXPECT_EQ(s.value(QStringLiteral("minDate")).toString(), QString());
    EXPECT_EQ(s.value(QStringLiteral("gross")).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(s.value(QStringLiteral("tax")).toString(), QString());
    const QVariantMap chart = s.value(QStringLiteral("barChart")).toMap();
    EXPECT_EQ(chart.value(QStringLiteral("labels")).toList(), QVariantList{QString()});
    // These two sizes pin the shape of the map, so adding or removing a key in the summary or its
    // strings also means changing the number here.
    EXPECT_EQ(s.value(QStringLiteral("strings")).toMap().size(), 14);
    EXPECT_EQ(s.size(), 15);
    EXPECT_EQ(s.value(QStringLiteral("withoutRate")).toInt(), 0);
}

// A receipt in a foreign currency without its exchange rate is in no sum of the library's
// currency, and every such sum says how many it leaves out: the totals, the sides, the periods,
// the groups and the tags.
TEST(DashboardSummaryTest, EverySumSaysHowManyReceiptsWithoutARateItLeavesOut)
{
    DashboardReceipt kronor = receipt(false, "0", "0", day(2024, 3, 5));
    // All four converted amounts are optional and have to be emptied together. A zero would look
    // like a receipt that is worth nothing, and only an empty value says that the amount is
    // unknown in the library's currency.
    kronor.amountNormalized = kronor.netNormalized = std::nullopt;
    kronor.signedAmountNormalized = kronor.signedNetNormalized = std::nullopt;
    kronor.withoutRate = true;
    kronor.currencyCode = QStringLiteral("SEK");
    kronor.tax = dec("483.23");
    // Contact and tag are the same as those of the convertible expense below. The group and the
    // tag then each hold one receipt that is summed and one that is left out, and have to report
    // both.
    kronor.contact = QStringLiteral("c-ikea");
    kronor.contactTitle = QStringLiteral("IKEA");
    kronor.tags = {QStringLiteral("t-office")};
    DashboardReceipt office = receipt(false, "119.00", "100.00", day(2024, 3, 1));
    office.contact = QStringLiteral("c-ikea");
    office.contactTitle = QStringLiteral("IKEA");
    office.tags = {QStringLiteral("t-office")};
    const QList<DashboardReceipt> receipts{receipt(true, "238.00", "200.00", day(2024, 3, 2)), office, kronor};
    for (const bool showNet : {false, true}) {
        SCOPED_TRACE(showNet);
        const QVariantMap s = summaryOf(receipts, showNet, {{QStringLiteral("t-office"), QStringLiteral("Office")}});
        // The receipt without a rate still counts as a receipt. The sums come from the other two:
        // 238.00 - 119.00 = 119.00 gross and 200.00 - 100.00 = 100.00 net.
        EXPECT_EQ(s.value(QStringLiteral("count")).toInt(), 3);
        EXPECT_EQ(s.value(QStringLiteral("gross")).toString(), QStringLiteral("119.00"));
        EXPECT_EQ(s.value(QStringLiteral("net")).toString(), QStringLiteral("100.00"));
        EXPECT_EQ(s.value(QStringLiteral("withoutRate")).toInt(), 1);
        const QVariantMap debit = s.value(QStringLiteral("debit")).toMap();
        EXPECT_EQ(debit.value(QStringLiteral("gross")).toString(), QStringLiteral("119.00"));
        EXPECT_EQ(debit.value(QStringLiteral("withoutRate")).toInt(), 1);
        // The number left out belongs to the side the receipt is on, so the income side reports
        // none.
        EXPECT_EQ(s.value(QStringLiteral("credit")).toMap().value(QStringLiteral("withoutRate")).toInt(), 0);
        const QVariantMap ikea = debit.value(QStringLiteral("contact")).toList().value(0).toMap();
        EXPECT_EQ(ikea.value(QStringLiteral("value")).value<Decimal>(), showNet ? dec("100") : dec("119"));
        EXPECT_EQ(ikea.value(QStringLiteral("withoutRate")).toInt(), 1);
        const QVariantMap march =
            s.value(QStringLiteral("barChart")).toMap().value(QStringLiteral("items")).toList().value(0).toMap();
        EXPECT_EQ(march.value(QStringLiteral("debitValue")).value<Decimal>(), showNet ? dec("100") : dec("119"));
        EXPECT_EQ(march.value(QStringLiteral("withoutRate")).toInt(), 1);
        const QVariantMap tag = s.value(QStringLiteral("tags")).toList().value(0).toMap();
        EXPECT_EQ(tag.value(QStringLiteral("debitValue")).value<Decimal>(), showNet ? dec("100") : dec("119"));
        EXPECT_EQ(tag.value(QStringLiteral("withoutRate")).toInt(), 1);
        // Its tax is in its own currency, and stays.
        EXPECT_TRUE(s.value(QStringLiteral("tax")).toString().contains(QStringLiteral("SEK")));
    }
}

// Adds nothing to the fixture and only gives these tests a suite name of their own. The helpers
// used below, such as open, addDocument and document, come from LibraryFixture.
class DashboardReceiptTest : public LibraryFixture
{
};

// A receipt in a foreign currency is summed in the library's currency through its stored amount;
// plain documents are no receipts.
TEST_F(DashboardReceiptTest, ValuesComeInTheLibrarysCurrency)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString foreign = addDocument(*library, QStringLiteral("Hotel"), librarytest::pdfBytes("h"));
    const QString plain = addDocument(*library, QStringLiteral("Contract"), librarytest::pdfBytes("c"));
    DocumentSchema* doc = document(*library, foreign);
    ASSERT_TRUE(doc);
    doc->setZqIsCredit(false);
    doc->setZqCurrencyCode(QStringLiteral("USD"));
    doc->setZqGross(dec("110.00"));
    // The rate is cut off after nine digits, so 110.00 × 0.909090909 is 99.99999999 and not 100.
    // The net value is compared exactly with 100.00 further down, which holds only if the
    // converted product is rounded to two places.
    doc->setValue(attr::amount, QVariant::fromValue(dec("100.00")));
    doc->setValue(attr::exchangeRate, QVariant::fromValue(dec("0.909090909")));
    document(*library, plain)->setZqIsDocument(true);
    const auto r = DashboardReceipt::of(*doc, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->amountNormalized, dec("100.00"));
    EXPECT_EQ(r->signedAmountNormalized, dec("-100.00"));
    EXPECT_EQ(r->netNormalized, dec("100.00")) << "rounded as it is shown";
    EXPECT_FALSE(r->withoutRate);
    EXPECT_EQ(r->currencyCode, QStringLiteral("USD"));
    // Without its rate it has nothing in the library's currency, and says so.
    doc->setValue(attr::exchangeRate, QVariant());
    // The stored amount of 100.00 is still on the record, only the rate is gone. It is thus the
    // rate that decides whether a foreign receipt has a value in the library's currency.
    const auto unconverted = DashboardReceipt::of(*doc, false);
    ASSERT_TRUE(unconverted);
    EXPECT_FALSE(unconverted->amountNormalized);
    EXPECT_FALSE(unconverted->netNormalized);
    EXPECT_TRUE(unconverted->withoutRate);
    EXPECT_FALSE(DashboardReceipt::of(*document(*library, plain), false));
    library->close();
}

// The dashboard's reading of the store (values only, no record per document) gives each receipt
// as its record does: library and foreign currency, no credit flag, payment dates, tax, tags,
// contact and category; plain and deleted documents are left out, looked up by uid or found among
// all documents.
TEST_F(DashboardReceiptTest, TheStoreReadingGivesEachReceiptAsItsRecord)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    // A null pointer means that the attribute is never set, which is not the same as a zero:
    // "Stamps" has no tax at all, "Refund" has a tax of 0. "Furniture" is in a foreign currency
    // with neither amount nor rate, the case that has to come back as withoutRate.
    struct Case
    {
        const char* title;
        const char* currency;
        const char* gross;
        const char* tax;
        const char* amount; // in the library's currency, for a foreign one
        const char* rate;
        int credit; // -1: never set
        bool paid;
    } cases[] = {
        {"Office chair", "EUR", "119.00", "19.00", nullptr, nullptr, 0, true},
        {"Invoice 12", "EUR", "238.00", "38.00", nullptr, nullptr, 1, false},
        {"Hotel", "USD", "110.00", "10.00", "90.00", "0.9", 0, true},
        {"Stamps", "EUR", "8.50", nullptr, nullptr, nullptr, -1, false},
        {"Refund", "CHF", "50.00", "0", "52.00", "1.04", 1, false},
        {"Furniture", "SEK", "2416.16", "483.23", nullptr, nullptr, 0, false},
    };
    // The contact is created through a document that is in neither list of wanted uids. Only the
    // contact's uid is used, and set on several of the receipts below.
    const QString contact =
        document(*library, addDocument(*library, QStringLiteral("seed"), librarytest::pdfBytes("s")))
            ->assignByTitle(QStringLiteral("ContactSchema"), QStringLiteral("Stadtwerke"))
            ->uid();
    QStringList uids;
    int n = 0;
    for (const Case& c : cases) {
        const QString uid = addDocument(*library, QString::fromLatin1(c.title), librarytest::pdfBytes(c.title));
        DocumentSchema* doc = document(*library, uid);
        ASSERT_TRUE(doc);
        if (c.credit >= 0)
            doc->setZqIsCredit(c.credit == 1);
        doc->setValue(attr::currencyCode, QString::fromLatin1(c.currency));
        doc->setZqGross(dec(c.gross));
        if (c.tax)
            doc->setValue(attr::tax, QVariant::fromValue(dec(c.tax)));
        if (c.amount)
            doc->setValue(attr::amount, QVariant::fromValue(dec(c.amount)));
        if (c.rate)
            doc->setValue(attr::exchangeRate, QVariant::fromValue(dec(c.rate)));
        // The days have to differ, because a receipt is matched to its record by its significant
        // date further down. Documents are dated March 1 to 6 and payments April 2 and 4, so no
        // date occurs twice whichever of the two counts.
        doc->setDayDate(day(2024, 3, 1 + n));
        if (c.paid)
            doc->setZqPaymentDate(day(2024, 4, 2 + n));
        // Every other document, three of the six, gets a contact, a category and tags. The rest
        // have none, so empty references are compared as well as filled ones.
        if (n % 2 == 0) {
            doc->setValue(attr::contact, contact);
            doc->setValue(attr::category,
                          doc->assignByTitle(QStringLiteral("CategorySchema"), QStringLiteral("Büro"))->uid());
            doc->zqTagsSetByString({QStringLiteral("Reise"), QStringLiteral("Projekt A")});
        }
        uids.append(uid);
        ++n;
    }
    const QString plain = addDocument(*library, QStringLiteral("Contract"), librarytest::pdfBytes("c"));
    document(*library, plain)->setZqIsDocument(true);
    // Both this one and the plain document are asked for by uid later on, so it is the reading
    // itself that has to leave them out.
    const QString gone = addDocument(*library, QStringLiteral("Gone"), librarytest::pdfBytes("g"));
    document(*library, gone)->setZqIsDeleted(true);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());

    // More uids than are looked up one by one: the reading goes through all documents.
    QStringList many = uids + QStringList{plain, gone};
    // None of these uids belongs to a document. They bring the list from 8 to 1009 entries without
    // adding a receipt, so both ways of reading must give the same six.
    for (int i = 0; i < 1001; ++i)
        many.append(QStringLiteral("nosuchdocument%1").arg(i));
    for (const bool paymentDateSignificant : {false, true}) {
        for (const QStringList& wanted : {uids + QStringList{plain, gone}, many}) {
            const auto snapshot =
                DashboardSnapshot::read(*library->moc(), wanted, paymentDateSignificant, library->currency(), {});
            ASSERT_TRUE(snapshot);
            ASSERT_EQ(snapshot->receipts.size(), uids.size());
            for (const DashboardReceipt& read : snapshot->receipts) {
                // The order of the receipts is not taken for granted here: each one looks up its
                // record by date. The check after it stops the test before an iterator at the end
                // could be dereferenced.
                const auto at = std::find_if(uids.cbegin(), uids.cend(), [&](const QString& uid) {
                    return document(*library, uid)->significantDate(paymentDateSignificant) == read.significantDate;
                });
                ASSERT_NE(at, uids.cend());
                const DocumentSchema* doc = document(*library, *at);
                // The expected values come from the record itself and not from the table of cases.
                // The test therefore shows that the two readings agree, while the conversion as
                // such is checked in the test before.
                const auto expected = DashboardReceipt::of(*doc, paymentDateSignificant);
                ASSERT_TRUE(expected);
                const std::string what = doc->title().toStdString();
                EXPECT_EQ(read.credit, expected->credit) << what;
                EXPECT_EQ(read.periodDate, expected->periodDate) << what;
                EXPECT_EQ(read.amountNormalized, expected->amountNormalized) << what;
                EXPECT_EQ(read.netNormalized, expected->netNormalized) << what;
                EXPECT_EQ(read.signedAmountNormalized, expected->signedAmountNormalized) << what;
                EXPECT_EQ(read.signedNetNormalized, expected->signedNetNormalized) << what;
                EXPECT_EQ(read.tax, expected->tax) << what;
                EXPECT_EQ(read.withoutRate, expected->withoutRate) << what;
                EXPECT_EQ(read.currencyCode, expected->currencyCode) << what;
                EXPECT_EQ(read.category, expected->category) << what;
                EXPECT_EQ(read.categoryTitle, expected->categoryTitle) << what;
                EXPECT_EQ(read.contact, expected->contact) << what;
                EXPECT_EQ(read.contactTitle, expected->contactTitle) << what;
                EXPECT_EQ(read.tags, expected->tags) << what;
            }
            // Three receipts carry the same two tag titles, and each tag is listed once.
            EXPECT_EQ(snapshot->tags.size(), 2);
        }
    }
    library->close();
}

// A large library is read in several stretches of the table at once: each receipt comes once, in
// the table's order, unsaved changes of the main context included wherever their record lies.
TEST(DashboardSnapshotTest, ALargeLibraryGivesEveryReceiptOnce)
{
    // Declared before the context and so destroyed after it: the folder is removed only once this
    // function has let go of the store inside it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ManagedObjectContextPtr main = zqSetupCoreDataStack(folder.filePath(QStringLiteral("store.sqlite")));
    ASSERT_TRUE(main);
    const QString entity = QString::fromUtf16(DocumentSchema::kEntityName);
    constexpr int kCount = 12000;
    QList<ManagedObject*> docs;
    QStringList uids;
    Decimal expected;
    for (int i = 1; i <= kCount; ++i) {
        ManagedObject* doc = main->insertNewObject(entity);
        ASSERT_TRUE(doc);
        doc->setValue(attr::gross, QVariant::fromValue(Decimal(i)));
        doc->setValue(attr::currencyCode, QStringLiteral("EUR"));
        doc->setValue(attr::credit, i % 3 == 0);
        doc->setValue(attr::date, day(2024, 1 + i % 12, 1));
        docs.append(doc);
        // The uid is already there right after the insertion, without being set here and before
        // any save.
        uids.append(doc->value(attr::uid).toString());
        expected += Decimal(i);
    }
    ASSERT_TRUE(main->save());
    // Unsaved: a changed amount near the start, a deleted receipt near the end and a new one.
    docs.first()->setValue(attr::gross, QVariant::fromValue(Decimal(100000)));
    // The expected sum is kept in step with each change: 1 to 12000 add up to 72006000, then +
    // 99999 for the changed amount, - 12000 for the deleted receipt and + 7 for the new one give
    // 72094006.
    expected += Decimal(100000) - Decimal(1);
    main->deleteObject(docs.last());
    expected -= Decimal(kCount);
    // It has neither a date nor a credit flag. Gross and currency are enough for it to come back
    // as a receipt.
    ManagedObject* added = main->insertNewObject(entity);
    added->setValue(attr::gross, QVariant::fromValue(Decimal(7)));
    added->setValue(attr::currencyCode, QStringLiteral("EUR"));
    uids.append(added->value(attr::uid).toString());
    expected += Decimal(7);

    // The same expectations hold twice, first with the changes pending in the main context only,
    // then with them in the store. Saving must not alter what is read.
    for (const bool saved : {false, true}) {
        if (saved) {
            ASSERT_TRUE(main->save());
        }
        const auto snapshot = DashboardSnapshot::read(*main, uids, false, QStringLiteral("EUR"), {});
        ASSERT_TRUE(snapshot);
        // One deleted and one added leave the number at 12000, although the list of uids has 12001
        // entries, the deleted one's included.
        ASSERT_EQ(snapshot->receipts.size(), kCount);
        Decimal sum;
        for (const DashboardReceipt& r : snapshot->receipts)
            sum += *r.amountNormalized;
        EXPECT_EQ(sum, expected) << "saved: " << saved;
        EXPECT_EQ(snapshot->receipts.first().amountNormalized, Decimal(100000));
        EXPECT_EQ(snapshot->receipts.last().amountNormalized, Decimal(7));
        // The stored ones in the order of their insertion.
        EXPECT_EQ(snapshot->receipts.at(kCount / 2).amountNormalized, Decimal(kCount / 2 + 1));
    }
}

namespace {

// Sets a uid chosen by the test, so that documents can refer to the record by a known name such as
// "k1". Nothing is saved here; that is left to the caller.
ManagedObject* insertRecord(ManagedObjectContext& main, const char16_t* entity, const QString& uid,
                            const QString& title)
{
    ManagedObject* record = main.insertNewObject(QString::fromUtf16(entity));
    record->setValue(attr::uid, uid);
    record->setValue(attr::title, title);
    return record;
}

// What a summary is made of, as far as a change can show in it.
void expectSameReceipts(const DashboardSnapshot& a, const DashboardSnapshot& b, const std::string& what)
{
    // The assertions leave only this function, not the calling test, so the remaining changes are
    // still tried after a mismatch. Receipts are compared index by index, which makes their order
    // part of the comparison.
    ASSERT_EQ(a.receipts.size(), b.receipts.size()) << what;
    for (qsizetype i = 0; i < a.receipts.size(); ++i) {
        const DashboardReceipt& x = a.receipts[i];
        const DashboardReceipt& y = b.receipts[i];
        // One assertion over all the fields ends the loop at the first receipt that differs. With
        // 1200 receipts, a stale list would otherwise report the same fault over and over.
        ASSERT_TRUE(x.amountNormalized == y.amountNormalized && x.netNormalized == y.netNormalized
                    && x.signedAmountNormalized == y.signedAmountNormalized && x.tax == y.tax && x.credit == y.credit
                    && x.periodDate == y.periodDate && x.currencyCode == y.currencyCode && x.category == y.category
                    && x.categoryTitle == y.categoryTitle && x.contact == y.contact && x.contactTitle == y.contactTitle
                    && x.tags == y.tags)
            << what << ", receipt " << i;
    }
    ASSERT_EQ(a.tags.size(), b.tags.size()) << what;
    for (qsizetype i = 0; i < a.tags.size(); ++i)
        EXPECT_TRUE(a.tags[i].uid == b.tags[i].uid && a.tags[i].title == b.tags[i].title) << what;
}

} // namespace

// The receipts kept between selections are taken while nothing they are made of changed, and read
// again after any change of a document, a contact, a category, a tag or the library's settings,
// saved or made in the main context; a change of anything else keeps them.
TEST(DashboardSnapshotTest, KeptReceiptsFollowEveryChangeOfWhatTheyAreMadeOf)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ManagedObjectContextPtr main = zqSetupCoreDataStack(folder.filePath(QStringLiteral("store.sqlite")));
    ASSERT_TRUE(main);
    ManagedObject* contact =
        insertRecord(*main, ContactSchema::kEntityName, QStringLiteral("k1"), QStringLiteral("Acme"));
    ManagedObject* category =
        insertRecord(*main, CategorySchema::kEntityName, QStringLiteral("c1"), QStringLiteral("Office"));
    ManagedObject* tag = insertRecord(*main, TagSchema::kEntityName, QStringLiteral("t1"), QStringLiteral("Travel"));
    ManagedObject* settings = main->insertNewObject(QString::fromUtf16(SettingsSchema::kEntityName));
    ManagedObject* local = main->insertNewObject(QString::fromUtf16(LocalSchema::kEntityName));
    QList<ManagedObject*> docs;
    QStringList uids;
    // Most documents come straight into the store from another context, as the sync engine writes
    // them: the main context never holds them.
    const ManagedObjectContextPtr writer = main->zqPrivateMOC();
    // Used with the main context and with the writer alike. It also adds to uids, which is sound
    // because performAndWait returns only when its block is done, so the two never append at the
    // same time. Documents with an even number refer to the contact, the category and the tag,
    // which is what lets a change of those titles matter to the receipts.
    const auto addDocument = [&](ManagedObjectContext& context, int i) {
        ManagedObject* doc =
            insertRecord(context, DocumentSchema::kEntityName, QStringLiteral("d%1").arg(i), QString());
        doc->setValue(attr::gross, QVariant::fromValue(Decimal(i)));
        doc->setValue(attr::currencyCode, QStringLiteral("EUR"));
        doc->setValue(attr::date, day(2024, 1 + i % 12, 1));
        if (i % 2 == 0) {
            doc->setValue(attr::contact, QStringLiteral("k1"));
            doc->setValue(attr::category, QStringLiteral("c1"));
            doc->setValue(attr::tagsJson, QByteArray(R"({"t1":true})"));
        }
        uids.append(QStringLiteral("d%1").arg(i));
        return doc;
    };
    for (int i = 1; i <= 10; ++i)
        docs.append(addDocument(*main, i));
    writer->performAndWait([&] {
        for (int i = 11; i <= 1200; ++i)
            addDocument(*writer, i);
    });
    ASSERT_TRUE(main->save());
    writer->performAndWait([&] { ASSERT_TRUE(writer->saveDirectlyToStore()); });
    ASSERT_TRUE(settings && local);
    // Changes document d600 through a fresh context and saves it past the main one. The main
    // context has no pending change to show for it, so the cache must notice the store itself. The
    // amount becomes 601 in the first round and 602 in the second, so it is a real change each
    // time.
    const auto writeDirectly = [&](int round) {
        const ManagedObjectContextPtr other = main->zqPrivateMOC();
        other->performAndWait([&] {
            const auto found = other->executeFetchRequest(FetchRequest(
                QString::fromUtf16(DocumentSchema::kEntityName), Predicate::parse(QStringLiteral("uid = 'd600'"))));
            ASSERT_TRUE(found && found->size() == 1);
            found->first()->setValue(attr::gross, QVariant::fromValue(Decimal(600 + round)));
            ASSERT_TRUE(other->saveDirectlyToStore());
        });
    };

    DashboardReceiptCache cache(main);
    // With a cache the receipts may come from what it kept. With a null pointer they are read
    // anew, which serves as the reference for what the cache should have given.
    const auto read = [&](DashboardReceiptCache* from, const QString& currency = QStringLiteral("EUR")) {
        auto snapshot = DashboardSnapshot::read(*main, uids, false, currency, {}, from);
        EXPECT_TRUE(snapshot);
        return snapshot.value_or(DashboardSnapshot());
    };
    DashboardSnapshot last = read(&cache);
    ASSERT_EQ(last.receipts.size(), 1200);
    // Lists in Qt share their data until one is changed, so isSharedWith is true only for the very
    // same list handed out again. Receipts that were read again with equal values would fail this
    // check.
    EXPECT_TRUE(read(&cache).receipts.isSharedWith(last.receipts)); // kept: nothing read again
    // A selection of some of them comes from the kept receipts too.
    const QStringList half = uids.mid(0, 1100);
    const auto some = DashboardSnapshot::read(*main, half, false, QStringLiteral("EUR"), {}, &cache);
    ASSERT_TRUE(some);
    ASSERT_EQ(some->receipts.size(), 1100);
    // The kept list has to be cut down to the selection: the last one is d1100 with its amount of
    // 1100, not d1200.
    EXPECT_EQ(some->receipts.last().amountNormalized, Decimal(1100));

    // Captured by reference and worked into the new values, so the second pass does not just write
    // what the first one left. The document's amount goes to -4 and then to -5, for example.
    int round = 0;
    // With keeps set, the cache must hand out the same list after the change; otherwise it must
    // have read a new one. The new document takes the uid "d1", which is already among those asked
    // for, and so falls within the selection.
    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool keeps;
    } changes[] = {
        {"a document's amount", [&] { docs[5]->setValue(attr::gross, QVariant::fromValue(Decimal(-3 - round))); },
         false},
        {"a contact's title", [&] { contact->setValue(attr::title, QStringLiteral("Acme %1").arg(round)); }, false},
        {"a category's title", [&] { category->setValue(attr::title, QStringLiteral("Rent %1").arg(round)); }, false},
        {"a tag's title", [&] { tag->setValue(attr::title, QStringLiteral("Trips %1").arg(round)); }, false},
        {"a new document", [&] { insertRecord(*main, DocumentSchema::kEntityName, QStringLiteral("d1"), {}); }, false},
        {"the library's settings", [&] { settings->setValue(attr::title, QStringLiteral("x%1").arg(round)); }, false},
        {"a document written straight into the store", [&] { writeDirectly(round); }, false},
        {"this computer's settings", [&] { local->setValue(attr::title, QStringLiteral("y%1").arg(round)); }, true},
    };
    for (const bool saved : {true, false}) {
        ++round;
        for (const Change& change : changes) {
            const std::string what = std::string(change.what) + (saved ? ", saved" : ", not saved");
            change.make();
            if (saved) {
                ASSERT_TRUE(main->save()) << what;
            } else {
                main->processPendingChanges(); // the change event comes when the main loop turns
            }
            const DashboardSnapshot now = read(&cache);
            // Compared with the list from just before this change. As last still holds that list,
            // its memory cannot be reused by a new one and pass for shared.
            EXPECT_EQ(now.receipts.isSharedWith(last.receipts), change.keeps) << what;
            // Whether kept or read again, the receipts must equal a reading without the cache.
            // This also shows that keeping them after a change of this computer's settings was
            // right.
            expectSameReceipts(now, read(nullptr), what);
            // Moves the reference on, so that each change is judged by itself and not by those
            // made before it.
            last = now;
        }
    }
    // Another currency reads them again.
    EXPECT_FALSE(read(&cache, QStringLiteral("USD")).receipts.isSharedWith(last.receipts));
}
