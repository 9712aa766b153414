/*
 * Checks the arithmetic behind the amount and tax panes, partly on receipts in a test model and
 * partly on plain numbers. A converted amount and the gross give an exchange rate. Tax rows are
 * either loaded, edited and written back together, or one row takes the whole tax at once. Refused
 * input is tried beside the good cases, and must leave the stored rate or tax details in place.
 */
#include "detail/AmountRules.h"
#include "detail/TaxValues.h"
#include "model/ModelFixture.h"

using namespace modeltest;

namespace {

class PaneRules : public ModelTest
{
protected:
    // A null gross leaves the value unset, so the tests can try a missing amount beside zero and
    // negative ones.
    DocumentSchema* receipt(const char* gross)
    {
        DocumentSchema* d = newDocument();
        if (gross)
            d->setValue(u"gross"_qs, QVariant::fromValue(dec(gross)));
        return d;
    }
};

TEST_F(PaneRules, ConvertedAmountGivesTheExchangeRate)
{
    DocumentSchema* d = receipt("100.00");
    d->setValue(u"amount"_qs, QVariant::fromValue(dec("92.50")));
    // Set beforehand so that its clearing can be seen; the rate itself is 92.50 / 100.00 = 0.925.
    d->setValue(u"exchangeRateDate"_qs, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(AmountRules::applyConvertedAmount(*d));
    EXPECT_EQ(d->decimalValue(u"exchangeRate"_qs), dec("0.925"));
    EXPECT_FALSE(d->dateValue(u"exchangeRateDate"_qs).isValid());

    struct Case
    {
        const char* gross;
        const char* amount;
    };
    // Refused are a zero or missing amount and a missing, zero or negative gross. The rate of 1.1
    // stored before the call must survive each of them.
    for (const Case& c :
         {Case{"100", "0"}, Case{nullptr, "92.5"}, Case{"0", "92.5"}, Case{"-10", "5"}, Case{"100", nullptr}}) {
        DocumentSchema* other = receipt(c.gross);
        if (c.amount)
            other->setValue(u"amount"_qs, QVariant::fromValue(dec(c.amount)));
        other->setValue(u"exchangeRate"_qs, QVariant::fromValue(dec("1.1")));
        EXPECT_FALSE(AmountRules::applyConvertedAmount(*other));
        EXPECT_EQ(other->decimalValue(u"exchangeRate"_qs), dec("1.1"));
    }
    EXPECT_EQ(AmountRules::paneHeight(true), 57);
    EXPECT_EQ(AmountRules::paneHeight(false), 83);
}

TEST_F(PaneRules, QuickSetTakesTheTaxInTheGross)
{
    const TaxValues taxes({dec("7"), dec("19")});
    DocumentSchema* d = receipt("119.00");
    // This entry is there to be replaced: quickSet on row 1, the 19 % row, leaves 119 * 19 / 119 =
    // 19 as the single tax detail.
    d->zqSetTaxDetailWithPercent(7, dec("3"));
    ASSERT_TRUE(taxes.quickSet(*d, 1));
    EXPECT_EQ(d->zqTaxDetailsObject(), (QMap<QString, Decimal>{{u"19"_qs, dec("19")}}));
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("19"));

    // Without a positive gross nothing is divided and nothing changes.
    for (const char* gross : {static_cast<const char*>(nullptr), "0", "-5"}) {
        DocumentSchema* other = receipt(gross);
        other->zqSetTaxDetailWithPercent(7, dec("3"));
        EXPECT_FALSE(taxes.quickSet(*other, 0));
        EXPECT_EQ(other->zqTaxDetailsObject().size(), 1);
    }
    EXPECT_FALSE(taxes.quickSet(*d, 2)); // no such row
}

TEST_F(PaneRules, RowsAreWrittenTogetherAndKeepOtherRates)
{
    TaxValues taxes({dec("7"), dec("19")});
    DocumentSchema* d = receipt("150");
    d->zqSetTaxDetailWithPercent(7, dec("2"));
    d->zqSetTaxDetailWithPercent(16, dec("4")); // a rate the library no longer has
    // Loads the rows from the document. The 16 % entry matches no row and is left out, so the one
    // key is that of 7 %, 7 * 10000 = 70000.
    taxes.refresh(*d);
    EXPECT_EQ(taxes.localTax(0), dec("2"));
    EXPECT_EQ(taxes.localTax(1), std::nullopt);
    EXPECT_EQ(taxes.localTaxValues().keys(), QStringList{u"70000"_qs});

    taxes.setLocalTax(0, std::nullopt); // clearing 7 % removes its entry
    taxes.setLocalTax(1, dec("10"));
    // Merges the rows into the stored details instead of replacing them: 16 % has no row and
    // stays. The total is then 4 + 10 = 14.
    taxes.writeInto(*d);
    EXPECT_EQ(d->zqTaxDetailsObject(), (QMap<QString, Decimal>{{u"16"_qs, dec("4")}, {u"19"_qs, dec("10")}}));
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("14"));
}

TEST(TaxValues, RowsAndArithmetic)
{
    QList<Decimal> many;
    for (int i = 1; i <= 120; ++i)
        many.append(Decimal(i));
    const TaxValues taxes(many);
    // The rows stop at 100, although 120 rates were given.
    EXPECT_EQ(taxes.rowCount(), 100);
    EXPECT_EQ(TaxValues({}).paneHeight(26), 63);
    EXPECT_EQ(TaxValues({dec("7"), dec("19")}).paneHeight(26), 2 * 26 + 63);
    EXPECT_EQ(TaxValues::rowKey(dec("7.7")), u"77000");

    // The tax contained in a gross is gross * rate / (100 + rate), rounded to cents: 10 * 7 / 107
    // = 0.654 gives 0.65.
    EXPECT_EQ(TaxValues::taxFromGross(dec("119"), dec("19")), dec("19"));
    EXPECT_EQ(TaxValues::taxFromGross(dec("10"), dec("7")), dec("0.65"));
    EXPECT_EQ(TaxValues::taxFromGross(dec("0"), dec("19")), std::nullopt);
    // The way back divides the tax by the net: 19 * 100 / (119 - 19) = 19.
    EXPECT_EQ(TaxValues::rateFromGross(dec("119"), dec("19")), dec("19"));
    // A tax of 19 leaves no positive net in any of these: -19, 0 and -9.
    for (const char* gross : {"0", "19", "10"})
        EXPECT_EQ(TaxValues::rateFromGross(dec(gross), dec("19")), std::nullopt) << gross;
    EXPECT_EQ(TaxValues::rateFromGross(std::nullopt, dec("19")), std::nullopt);
}

} // namespace
