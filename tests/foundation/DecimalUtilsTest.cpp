/*
 * Checks parsing, division, rounding and fixed-point text of decimals against values that d()
 * builds from decimal text, so no binary double takes part in a comparison. The tests share no
 * state, and the table-driven ones print the row's input when it fails.
 */
#include "foundation/DecimalUtils.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace mura;

namespace {
Decimal d(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}
} // namespace

TEST(DecimalUtils, FromString)
{
    EXPECT_EQ(zqDecimalNumberWithString(QStringLiteral(" 12.50 ")), d("12.5"));
    EXPECT_EQ(zqDecimalNumberWithString(QStringLiteral("-0.01")), d("-0.01"));
    EXPECT_EQ(zqDecimalNumberWithString(QStringLiteral("12,50")), std::nullopt);
    EXPECT_EQ(zqDecimalNumberWithString(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(zqDecimalNumberWithString(QString()), std::nullopt);
}

TEST(DecimalUtils, DivisionNeverFails)
{
    // The quotient runs on as 0.92420168..., so it is rounded to four places before the
    // comparison.
    EXPECT_EQ(zqDecimalNumberByDividingBy(d("109.98"), d("119")).rounded(4), d("0.9242"));
    EXPECT_TRUE(zqDecimalNumberByDividingBy(d("1"), d("0")).isNaN());
    EXPECT_TRUE(zqDecimalNumberByDividingBy(Decimal::notANumber(), d("2")).isNaN());
}

TEST(DecimalUtils, TwoDigitsRoundsHalvesAwayFromZero)
{
    // As binary doubles 1.005 and 2.675 lie just below the half and would round down; held as
    // exact decimals they give 1.01 and 2.68.
    struct Case
    {
        const char* value;
        const char* rounded;
    } cases[] = {{"1.005", "1.01"}, {"-1.005", "-1.01"}, {"1.004", "1"}, {"2.675", "2.68"},
                 {"0.125", "0.13"}, {"19", "19"},        {"0.0049", "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(twoDigits(d(c.value)), d(c.rounded)) << c.value;
}

TEST(DecimalUtils, AmountsRoundToTheirCurrencysSmallestUnit)
{
    // The digits depend on the code: JPY keeps none (1234.5 becomes 1235), KWD three (1.0005
    // becomes 1.001). A code that is not recognised, such as XYZ1 or lower-case chf, gets two.
    struct Case
    {
        const char* value;
        const char* currency;
        const char* rounded;
    } cases[] = {
        {"10.005", "EUR", "10.01"},     {"-10.005", "EUR", "-10.01"}, {"119.123456789", "EUR", "119.12"},
        {"1234.5", "JPY", "1235"},      {"-1234.5", "JPY", "-1235"},  {"1.0005", "KWD", "1.001"},
        {"2416.155", "SEK", "2416.16"}, {"7.125", "", "7.13"},        {"7.125", "XYZ1", "7.13"},
        {"7.125", "chf", "7.13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundedToCurrency(d(c.value), QString::fromLatin1(c.currency)), d(c.rounded))
            << c.value << " " << c.currency;
    EXPECT_EQ(currencyMinorDigits(QStringLiteral("JPY")), 0);
    EXPECT_EQ(currencyMinorDigits(QStringLiteral("HUF")), 2);
}

TEST(DecimalUtils, FixedPointTextHasExactlyItsDecimals)
{
    // Missing decimals are filled with zeros (7 at three places is 7.000), and zero places leave
    // out the point as well.
    for (const auto& [value, places, text] :
         {std::tuple{"119.123456789", 2, "119.12"}, std::tuple{"-50", 2, "-50.00"}, std::tuple{"0.5", 1, "0.5"},
          std::tuple{"1234.5", 0, "1235"}, std::tuple{"-0.005", 2, "-0.01"}, std::tuple{"7", 3, "7.000"}})
        EXPECT_EQ(fixedPointText(d(value), places), QString::fromLatin1(text)) << value;
    EXPECT_EQ(fixedPointText(Decimal::notANumber(), 2), QStringLiteral("NaN"));
}
