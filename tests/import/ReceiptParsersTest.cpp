/*
 * Runs the receipt text finders for dates, currencies and IBANs over tables of short texts and
 * compares what they find, in text order, with one joined string per row. Dates are checked for
 * written forms, century choice, ranges and time of day; currencies for sign and name matching and
 * the most frequent code; IBANs both as a plain validity check and as a search that reports
 * ranges. The current year is passed in where two-digit years matter, so those results do not
 * depend on the clock.
 */
#include "import/analyze/QYReceiptParserBank.h"
#include "import/analyze/QYReceiptParserCurrency.h"
#include "import/analyze/QYReceiptParserDate.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// Joins the found dates as ISO text, or gives an empty string if there are none. The conversion to
// local time comes before taking the day: a local midnight read as UTC would fall on the previous
// day east of Greenwich.
QString dates(const QString& text, bool modeUSA = false, int year = 2026)
{
    QStringList out;
    for (const QDateTime& d : QYReceiptParserDate().findDatesInText(text, modeUSA, year, {}))
        out << d.toLocalTime().date().toString(Qt::ISODate);
    return out.join(u' ');
}

TEST(DateFinder, FindsTheWrittenFormsAndDropsWhatIsNoDate)
{
    struct Case
    {
        const char* text;
        bool modeUSA;
        const char* expected; // ISO dates in text order
    };
    // 03/04/2024 is read day first unless modeUSA is set, but 03/15/2024 has no month 15 and is
    // taken month first even without it. Extra digits on either side, as in 115.03.2024, rule out
    // the whole match instead of yielding a shorter date. The curly apostrophe's literal is split
    // before 24 because a hex escape swallows all hex digits that follow it.
    const Case cases[] = {
        {"Rechnung vom 15.03.2024", false, "2024-03-15"},
        {"2024-03-15", false, "2024-03-15"},
        {"15-03-24", false, ""},                        // the dash form needs a four-digit year
        {"15. März 2024", false, "2024-03-15"},         // precomposed ä
        {"15. Ma\xcc\x88rz 2024", false, "2024-03-15"}, // decomposed ä
        {"15. MÄRZ 2024", false, "2024-03-15"},
        {"15. Mrz. 2024", false, "2024-03-15"},
        {"15 march 2024", false, "2024-03-15"},
        {"March 3rd, 2024", false, "2024-03-03"},
        {"15 mar '24", false, "2024-03-15"},
        {"15 mar \xe2\x80\x99"
         "24",
         false, "2024-03-15"},
        {"1. Februar 2024 und 5.3.2024", false, "2024-02-01 2024-03-05"},
        {"03/04/2024", false, "2024-04-03"},
        {"03/04/2024", true, "2024-03-04"},
        {"03/15/2024", false, "2024-03-15"},
        {"115.03.2024", false, ""},
        {"15.03.20245", false, ""},
        {"31.02.2024", false, ""}, // no 31 February: dropped, not rolled into March
        {"29.02.2023", false, ""},
        {"29.02.2024", false, "2024-02-29"},
        {"31.04.2024 und 30.04.2024", false, "2024-04-30"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The texts are read as UTF-8, which keeps the precomposed and the decomposed ä apart; the
        // expected dates are plain ASCII.
        EXPECT_EQ(dates(QString::fromUtf8(c.text), c.modeUSA), QString::fromLatin1(c.expected));
    }
}

TEST(DateFinder, TwoDigitYearsStayWithinOneYearAhead)
{
    struct Case
    {
        int year;
        int current;
        int expected;
    };
    // In 2026, 27 gives 2027, one year ahead, while 28 would be two years ahead and becomes 1928.
    // In 2100, 2 would give 2102 and falls back to 2002. A year that already has four digits, such
    // as 1999, is returned as it is.
    const Case cases[] = {
        {26, 2026, 2026}, {27, 2026, 2027}, {28, 2026, 1928}, {0, 2026, 2000}, {99, 2099, 2099},
        {5, 2099, 2005},  {0, 2099, 2000}, // a year ending in 99 keeps its own century
        {0, 2098, 2000},  {99, 2098, 2099}, {0, 2100, 2100},  {2, 2100, 2002}, {1999, 2026, 1999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QYReceiptParserDate::expandYear(c.year, c.current), c.expected) << c.year << " in " << c.current;
    // The same rule through the finder: with 2099 as the current year, 05 becomes 2005 and not
    // 2105.
    EXPECT_EQ(dates(QStringLiteral("05.03.05"), false, 2099), QStringLiteral("2005-03-05"));
}

TEST(DateFinder, CallbackSeesEachDateWithItsRangeInTheGivenText)
{
    // The umlauts stand before and inside the first date on purpose: they take two bytes in UTF-8
    // but one QString position, so a range counted in bytes would be off.
    const QString text = QStringLiteral("Ä: 1. März 2024, dann 02.03.2024");
    QList<QPair<qsizetype, qsizetype>> ranges;
    QYReceiptParserDate().findDatesInText(
        text, false, 2026, [&](const QString& given, qsizetype location, qsizetype length, const QDateTime&) {
            // The callback must get the text as it was passed in, since its location and length
            // are only useful as positions in that text.
            EXPECT_EQ(given, text);
            ranges.append({location, length});
        });
    // Stops here unless both ranges are there, as the next lines index them.
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(text.mid(ranges[0].first, ranges[0].second), QStringLiteral("1. März 2024"));
    EXPECT_EQ(text.mid(ranges[1].first, ranges[1].second), QStringLiteral("02.03.2024"));
}

TEST(DateFinder, DatesAreTheStartOfTheirLocalDay)
{
    const QList<QDateTime> found = QYReceiptParserDate().findDatesInText(QStringLiteral("15.03.2024"), false);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toLocalTime().time(), QTime(0, 0));
}

TEST(CurrencyFinder, MapsSignsAndNamesLongestFirst)
{
    struct Case
    {
        const char* text;
        const char* defaultCurrency;
        const char* codes; // per occurrence
        const char* most;
    };
    // A bare $ or ¥ follows the default currency where that currency uses the sign: $ is CAD for
    // CAD but USD for EUR, ¥ is CNY for CNY but JPY for EUR. Names count only as whole words, so
    // "Europe, neuro" gives nothing, and then the most frequent code is empty too, not the
    // default.
    const Case cases[] = {
        {"12,50 €", "EUR", "EUR", "EUR"},
        {"$ 20", "CAD", "CAD", "CAD"},
        {"$ 20", "EUR", "USD", "USD"},
        {"100 ¥", "CNY", "CNY", "CNY"},
        {"100 ¥", "EUR", "JPY", "JPY"},
        {"10 EURO and 5 usd", "EUR", "EUR USD", "EUR"},
        {"5 usd, 10 EURO, 3 eur", "EUR", "USD EUR EUR", "EUR"},
        {"US$ 20", "CAD", "USD", "USD"}, // never the bare dollar sign inside US$
        {"A$ 5 and $A 5 and AU$ 5", "EUR", "AUD AUD AUD", "AUD"},
        {"20 euros", "USD", "EUR", "EUR"},
        {"Europe, neuro", "EUR", "", ""},
        {"AUD aud", "EUR", "AUD AUD", "AUD"},
        {"SFr. 10 CHF 3 DM 4 £ 1", "EUR", "CHF CHF DEM GBP", "CHF"},
        {"no currency", "EUR", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new finder per row, because currencyCode() reports on the search before it and so has
        // to be read after findInText.
        QYReceiptParserCurrency finder;
        QStringList codes;
        for (const QVariantMap& entry :
             finder.findInText(QString::fromUtf8(c.text), false, QString::fromLatin1(c.defaultCurrency)))
            codes << entry.value(QStringLiteral("currencyCode")).toString();
        EXPECT_EQ(codes.join(u' '), QString::fromLatin1(c.codes));
        EXPECT_EQ(finder.currencyCode(), QString::fromLatin1(c.most));
    }
}

TEST(IbanCheck, ChecksCountryLengthStructureAndCheckDigits)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    // The row ending in 3001 has the right length and structure and fails on the check digits
    // alone. The one ending in X keeps the 22 characters of a British IBAN and fails on structure.
    // Spaces and lower case are accepted.
    const Case cases[] = {
        {"DE89370400440532013000", true},
        {"DE89 3704 0044 0532 0130 00", true},
        {"de89370400440532013000", true},
        {"DE89370400440532013001", false}, // one digit changed
        {"DE8937040044053201300", false},  // one short
        {"GB82WEST12345698765432", true},
        {"GB82WEST1234569876543X", false}, // letter where the structure wants a digit
        {"NL91ABNA0417164300", true},
        {"FR1420041010050500013M02606", true},
        {"US12345678901234567890", false}, // not in the table
        {"", false},
        {"DE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QYReceiptParserBank::validateIBAN(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST(IbanFinder, FindsValidIbansWithTheirRanges)
{
    struct Case
    {
        const char* text;
        const char* ibans;
        const char* ranges;
    };
    // A range is {start, length} in the searched text and counts the gaps: 22 characters and 5
    // spaces make 27, starting at 6 behind "IBAN: ". A line break is a gap like a space, and a
    // letter directly in front, as in XDE89, does not hide the IBAN. The reported IBAN loses its
    // gaps but keeps its case.
    const Case cases[] = {
        {"IBAN: DE89 3704 0044 0532 0130 00", "DE89370400440532013000", "{6, 27}"},
        {"DE89 3704 0044 0532 0130 01", "", ""},
        {"XDE89370400440532013000", "DE89370400440532013000", "{1, 22}"},
        {"DE89 3704 0044\n0532 0130 00", "DE89370400440532013000", "{0, 27}"},
        {"de89370400440532013000 und GB82 WEST 1234 5698 7654 32", "de89370400440532013000 GB82WEST12345698765432",
         "{0, 22} {27, 27}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList ibans, ranges;
        for (const QVariantMap& record : QYReceiptParserBank().findBankInfoInText(QString::fromLatin1(c.text))) {
            ibans << record.value(QStringLiteral("iban")).toString();
            ranges << record.value(QStringLiteral("range")).toString();
            EXPECT_EQ(record.value(QStringLiteral("valid")).toInt(), 1);
            // Passes for an empty account as well as for a record without that key.
            EXPECT_EQ(record.value(QStringLiteral("account")).toString(), QString());
        }
        EXPECT_EQ(ibans.join(u' '), QString::fromLatin1(c.ibans));
        EXPECT_EQ(ranges.join(u' '), QString::fromLatin1(c.ranges));
    }
}

} // namespace
