#include "foundation/DecimalUtils.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(zqDecimalNumberByDividingBy(d("109.98"), d("119")).rounded(4), d("0.9242"));
    EXPECT_TRUE(zqDecimalNumberByDividingBy(d("1"), d("0")).isNaN());
    EXPECT_TRUE(zqDecimalNumberByDividingBy(Decimal::notANumber(), d("2")).isNaN());
}

TEST(DecimalUtils, TwoDigitsRoundsHalvesAwayFromZero)
{
    struct Case
    {
        const char* value;
        const char* rounded;
    } cases[] = {{"1.005", "1.01"}, {"-1.005", "-1.01"}, {"1.004", "1"}, {"2.675", "2.68"},
                 {"0.125", "0.13"}, {"19", "19"},        {"0.0049", "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(twoDigits(d(c.value)), d(c.rounded)) << c.value;
}
