/*
 * Checks Decimal mostly through text: d parses the inputs, str prints the results, and tables hold
 * the expected digits. The cases pin down a coefficient of 38 digits, an exponent from -128 to
 * 127, and rounding half away from zero when digits must be dropped. NaN is an ordinary value
 * here, given by unreadable text, overflow and division by zero, while results too small to hold
 * become 0. The tests share only constants and these two helpers, so their order does not matter.
 */
#include "foundation/Decimal.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <limits>

namespace {

// Unreadable text gives NaN instead of an error, which lets the tables write "NaN" as an operand.
Decimal d(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// The printed form has no exponent and no trailing zeros after the point, so 1.50 and 1.5 give the
// same text and can be compared as strings.
std::string str(const Decimal& value)
{
    return value.toString().toStdString();
}

// The largest 38-digit coefficient, 10^38 - 1; one more step carries into a 39th digit, which is
// the value below.
const char* const k38Nines = "99999999999999999999999999999999999999";
const char* const k1e38 = "100000000000000000000000000000000000000";

} // namespace

TEST(Decimal, ParseAndPrint)
{
    struct Case
    {
        const char* text;
        const char* printed;
    };
    // White space around the number, a leading plus and a point without digits on one side are
    // accepted. A comma, an inner space or trailing letters make the whole text NaN; the readable
    // beginning is not used. 1e165 would need the coefficient 10^38 beside the highest exponent
    // 127, one digit too many.
    const Case cases[] = {
        {"12", "12"},
        {"-0.50", "-0.5"},
        {"1e3", "1000"},
        {"1.5E-2", "0.015"},
        {"+3.", "3"},
        {" \t7.25\n", "7.25"},
        {".5", "0.5"},
        {"-0", "0"},
        {"0.000", "0"},
        {"00012.3400", "12.34"},
        {"1.2e+1", "12"},
        {"0.00000000000000000000000000000000000000001", "0.00000000000000000000000000000000000000001"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"1234567890.1234567890123456789012345678", "1234567890.1234567890123456789012345678"},
        // A 39th digit is rounded half away from zero, and may carry into a new digit.
        {"123456789012345678901234567890123456785", "123456789012345678901234567890123456790"},
        {"-123456789012345678901234567890123456784", "-123456789012345678901234567890123456780"},
        {"99999999999999999999999999999999999999.5", k1e38},
        {"0.123456789012345678901234567890123456785", "0.12345678901234567890123456789012345679"},
        // Exponent range: below it digits are lost, above it the coefficient absorbs what it can.
        {"4e-129", "0"},
        {"1e165", "NaN"},
        {"abc", "NaN"},
        {"", "NaN"},
        {"   ", "NaN"},
        {"-", "NaN"},
        {".", "NaN"},
        {"1.2.3", "NaN"},
        {"1e", "NaN"},
        {"1e+", "NaN"},
        {"12abc", "NaN"},
        {"1 2", "NaN"},
        {"1,5", "NaN"},
        {"--1", "NaN"},
        {"NaN", "NaN"},
        {"inf", "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(d(c.text)), c.printed) << "input: " << c.text;
    }
    // 1e164 is held as 10^37 * 10^127.
    EXPECT_EQ(str(d("1e164")), "1" + std::string(164, '0'));
    EXPECT_EQ(str(d("1e-128")), "0." + std::string(127, '0') + "1");
    // The smallest step is 1e-128. 5e-129 is exactly half of it and rounds away from zero to a
    // full step, while 4e-129 in the table falls to 0.
    EXPECT_EQ(str(d("5e-129")), "0." + std::string(127, '0') + "1");
    EXPECT_TRUE(d("abc").isNaN());
    EXPECT_FALSE(d("0").isNaN());
}

TEST(Decimal, Arithmetic)
{
    struct Case
    {
        const char* a;
        char op;
        const char* b;
        const char* result;
    };
    // This string has to outlive the table, which keeps only the pointer from c_str(). Its value
    // is 1 - 10^-38.
    const std::string oneMinusTiny = "0." + std::string(38, '9');
    // 1 - 10^-38 needs exactly 38 nines and is kept; 1 - 10^-39 would need 39, so it rounds up to
    // 1. The square of 12345678901234567890 has 39 digits but ends in two zeros, so it is still
    // exact.
    const Case cases[] = {
        {"0.1", '+', "0.2", "0.3"},
        {"1.005", '+', "-1", "0.005"},
        {"5", '-', "7", "-2"},
        {"-5", '-', "-7", "2"},
        {"2.50", '-', "2.5", "0"},
        {k38Nines, '+', "1", k1e38}, // carry across 10^38
        {k38Nines, '+', "0.5", k1e38},
        {k38Nines, '+', "0.4", k38Nines},
        {"12345678901234567890123456789012345678", '+', "0.5", "12345678901234567890123456789012345679"},
        {"-12345678901234567890123456789012345678", '-', "0.5", "-12345678901234567890123456789012345679"},
        {"1e30", '+', "1e-30", "1000000000000000000000000000000"}, // digits beyond 38 are lost
        {"1", '-', "0.00000000000000000000000000000000000001", oneMinusTiny.c_str()},
        {"1", '-', "0.000000000000000000000000000000000000001", "1"},
        {"1.5", '*', "1.5", "2.25"},
        {"-0.1", '*', "3", "-0.3"},
        {"-0.1", '*', "-0.1", "0.01"},
        {"12345678901234567890", '*', "12345678901234567890", "152415787532388367501905199875019052100"},
        {"0", '*', "-5", "0"},
        {"1e100", '*', "1e100", "NaN"}, // overflow
        {"1e-100", '*', "1e-100", "0"}, // underflow
        {"1", '/', "3", "0.33333333333333333333333333333333333333"},
        {"2", '/', "3", "0.66666666666666666666666666666666666667"},
        {"-2", '/', "3", "-0.66666666666666666666666666666666666667"},
        {"10", '/', "6", "1.6666666666666666666666666666666666667"},
        {"1", '/', "7", "0.14285714285714285714285714285714285714"},
        {"-7", '/', "2", "-3.5"},
        {"1", '/', "8", "0.125"},
        {"0", '/', "5", "0"},
        {"1", '/', "0", "NaN"},
        {"1e100", '/', "1e-100", "NaN"},
        {"NaN", '+', "1", "NaN"},
        {"1", '*', "NaN", "NaN"},
    };
    for (const auto& c : cases) {
        const Decimal a = d(c.a);
        const Decimal b = d(c.b);
        Decimal r;
        switch (c.op) {
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '*': r = a * b; break;
        // Division is the default branch, so a mistyped operator in the table would be computed as
        // a division.
        default: r = a / b; break;
        }
        EXPECT_EQ(str(r), c.result) << c.a << ' ' << c.op << ' ' << c.b;
    }
    // The 1 lies 100 places below the leading digit, far outside the 38 that are kept, so the sum
    // is unchanged.
    EXPECT_EQ(str(d("1e100") + d("1")), "1" + std::string(100, '0'));
    // Each operation rounds its own result: 1 / 3 is cut to 38 threes, and three times that is 38
    // nines, not 1.
    EXPECT_EQ(str((d("1") / d("3")) * d("3")), oneMinusTiny);
    Decimal sum;
    for (int i = 0; i < 10; ++i)
        sum += d("0.1");
    // Starts from a default-constructed Decimal, which has to be 0. Ten doubles of 0.1 added in
    // this way miss 1; the decimal sum is exact.
    EXPECT_EQ(sum, Decimal(1));
}

TEST(Decimal, RoundingModes)
{
    using M = Decimal::RoundingMode;
    // scale counts the places kept after the point, and a negative one rounds to the left of it:
    // -2 means hundreds. Down goes towards negative infinity and Up towards positive infinity, not
    // towards and away from zero, so -2.341 gives -2.35 and -2.34. Plain takes ties away from zero
    // and Bankers takes them to the even digit: 1250 gives 1300 and 1200.
    struct Case
    {
        const char* value;
        int scale;
        const char* plain;
        const char* down;
        const char* up;
        const char* bankers;
    };
    // Up and Down must notice a remainder however small: 1e-100 rounded up to two places is 0.01.
    // A negative value that rounds to zero prints as "0", without a sign.
    const Case cases[] = {
        {"2.345", 2, "2.35", "2.34", "2.35", "2.34"},
        {"2.355", 2, "2.36", "2.35", "2.36", "2.36"},
        {"-2.345", 2, "-2.35", "-2.35", "-2.34", "-2.34"},
        {"2.341", 2, "2.34", "2.34", "2.35", "2.34"},
        {"-2.341", 2, "-2.34", "-2.35", "-2.34", "-2.34"},
        {"2.3451", 2, "2.35", "2.34", "2.35", "2.35"}, // just above the tie
        {"0.5", 0, "1", "0", "1", "0"},
        {"1.5", 0, "2", "1", "2", "2"},
        {"-0.5", 0, "-1", "-1", "0", "0"},
        {"-1.5", 0, "-2", "-2", "-1", "-2"},
        {"0.004", 2, "0", "0", "0.01", "0"},
        {"-0.004", 2, "0", "-0.01", "0", "0"},
        {"999.995", 2, "1000", "999.99", "1000", "1000"},
        {"1234.5", -2, "1200", "1200", "1300", "1200"},
        {"1250", -2, "1300", "1200", "1300", "1200"},
        {"1e-100", 2, "0", "0", "0.01", "0"},
        {"-1e-100", 2, "0", "-0.01", "0", "0"},
        {"7", 2, "7", "7", "7", "7"},
        {"7.1", 5, "7.1", "7.1", "7.1", "7.1"},
        {"NaN", 2, "NaN", "NaN", "NaN", "NaN"},
    };
    for (const auto& c : cases) {
        const Decimal v = d(c.value);
        EXPECT_EQ(str(v.rounded(c.scale, M::Plain)), c.plain) << c.value << " plain";
        EXPECT_EQ(str(v.rounded(c.scale, M::Down)), c.down) << c.value << " down";
        EXPECT_EQ(str(v.rounded(c.scale, M::Up)), c.up) << c.value << " up";
        EXPECT_EQ(str(v.rounded(c.scale, M::Bankers)), c.bankers) << c.value << " bankers";
    }
    // Rounding the last 9 up carries through all 38 digits and leaves a single 1 with zeros.
    EXPECT_EQ(str(d(k38Nines).rounded(-1)), k1e38);
    EXPECT_TRUE(d("9e160").rounded(-200, M::Up).isNaN()); // 1e200 cannot be held
}

TEST(Decimal, ComparisonAndConversions)
{
    EXPECT_EQ(d("1.50"), d("1.5"));
    EXPECT_EQ(d("-0"), d("0"));
    // Unlike a double's NaN, this one equals itself and sorts below the numbers, so sorting and
    // lookups stay consistent when it occurs.
    EXPECT_EQ(Decimal::notANumber(), Decimal::notANumber());
    EXPECT_NE(d("1"), Decimal::notANumber());
    EXPECT_LT(Decimal::notANumber(), d("-1e100"));
    EXPECT_LT(d("-2"), d("-1"));
    EXPECT_LT(d("-1"), d("0"));
    EXPECT_LT(d("0.1"), d("0.1000000000000000000000000000000000001"));
    EXPECT_LT(d(k38Nines), d(k1e38));
    // The digits alone would mislead, as 999 is more than 10; the exponents have to be brought
    // into line first. The next check turns the order round for negative values.
    EXPECT_GT(d("10"), d("9.99"));
    EXPECT_LT(d("-10"), d("-9.99"));
    // Values that compare equal must hash equal, or a QHash would miss a key that was written with
    // other trailing zeros.
    EXPECT_EQ(qHash(d("1.50")), qHash(d("1.5")));

    struct IntCase
    {
        const char* text;
        qint64 value;
    };
    // The fraction is cut off towards zero, so -12.9 gives -12. Values outside the qint64 range
    // and NaN give 0, which a caller cannot tell from a real 0. The range is lopsided:
    // 9223372036854775808 is out, its negative is in.
    const IntCase ints[] = {
        {"12.9", 12},
        {"-12.9", -12},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", 0},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"1e20", 0},
        {"1e-50", 0},
        {"NaN", 0},
        {"1.2e3", 1200},
    };
    for (const auto& c : ints)
        EXPECT_EQ(d(c.text).toInt64(), c.value) << c.text;
    // The magnitude of this value is one more than qint64 can hold, so it cannot be found by
    // negating within that type.
    EXPECT_EQ(str(Decimal(std::numeric_limits<qint64>::min())), "-9223372036854775808");
    EXPECT_EQ(str(Decimal(-120)), "-120");
    // The arguments are coefficient, exponent and a flag for negative: 1234500 * 10^-4 = 123.45,
    // then the sign.
    EXPECT_EQ(str(Decimal(Decimal::Coefficient(1234500), -4, true)), "-123.45");

    EXPECT_EQ(d("0.1").toDouble(), 0.1);
    EXPECT_EQ(d("-2.5e-3").toDouble(), -0.0025);
    EXPECT_EQ(str(Decimal::fromDouble(0.1)), "0.1");
    EXPECT_EQ(str(Decimal::fromDouble(19.0)), "19");
    EXPECT_EQ(str(Decimal::fromDouble(1e-7)), "0.0000001");
    EXPECT_EQ(str(Decimal::fromDouble(0.1 + 0.2)), "0.30000000000000004");
    EXPECT_TRUE(Decimal::fromDouble(std::numeric_limits<double>::infinity()).isNaN());
}

// A double gives its shortest round-trip digits at every magnitude, never its whole binary value.
TEST(Decimal, FromDoubleGivesTheShortestDigits)
{
    struct Case
    {
        double value;
        const char* printed;
    };
    // Near 4.1e16 neighbouring doubles are 8 apart, so 16 digits identify the value and the 17th
    // place is filled with 0. The literal 9007199254740993.0 already becomes ...992 as a double,
    // before fromDouble sees it.
    const Case cases[] = {
        {4.144952376999054e16, "41449523769990540"},
        {2.0000000000000004e16, "20000000000000004"},
        {1.2345678901234567e20, "123456789012345670000"},
        {4.999999999999999e21, "4999999999999999000000"},
        {-7.1e18, "-7100000000000000000"},
        {1e22, "10000000000000000000000"},
        {9007199254740993.0, "9007199254740992"},
        {123456.789, "123456.789"},
        {-0.0, "0"},
        {5e-324, "0"}, // below the decimal's range
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(Decimal::fromDouble(c.value)), c.printed) << c.printed;
    EXPECT_TRUE(Decimal::fromDouble(1e200).isNaN());
}

// However many digits a text has, its exponent is read in full: the digits shift the value by
// millions of places, and the exponent shifts it back.
TEST(Decimal, LongTextsKeepTheirWholeExponent)
{
    const QString zeros(10'000'000, u'0');
    struct Case
    {
        QString text;
        const char* printed;
    };
    // In the first row the 1 stands 10000001 places after the point and the exponent moves it
    // back, giving 1. In the fourth, 10^10000000 * 10^-10000003 = 0.001. Limiting the exponent
    // before the digits' own shift is added would spoil these rows. The last rows have exponents
    // too long for a 64-bit integer, which must end as NaN or 0 and not wrap around.
    const Case cases[] = {
        {QStringLiteral("0.") + zeros + QStringLiteral("1e10000001"), "1"},
        {QStringLiteral("0.") + zeros + QStringLiteral("25e10000001"), "2.5"},
        {QStringLiteral("1") + zeros + QStringLiteral("e-10000000"), "1"},
        {QStringLiteral("1") + zeros + QStringLiteral("e-10000003"), "0.001"},
        {QStringLiteral("1") + zeros + QStringLiteral("e-20000000"), "0"},
        {QStringLiteral("1e-000000000000000000000000003"), "0.001"},
        {QStringLiteral("1e99999999999999999999999999"), "NaN"},
        {QStringLiteral("1e-99999999999999999999999999"), "0"},
    };
    // Failures are labelled with the expected value because the input can be millions of
    // characters long.
    for (const auto& c : cases)
        EXPECT_EQ(str(Decimal::fromString(c.text)), c.printed) << c.printed;
}

TEST(Decimal, QVariantEqualityAndOrder)
{
    const QVariant a = QVariant::fromValue(d("1.50"));
    const QVariant b = QVariant::fromValue(d("1.5"));
    const QVariant c = QVariant::fromValue(d("2"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(QVariant::compare(a, c), QPartialOrdering::Less);
    EXPECT_EQ(a.toString(), QStringLiteral("1.5"));
    EXPECT_EQ(a.toDouble(), 1.5);
    EXPECT_EQ(a.value<Decimal>(), d("1.5"));
}
