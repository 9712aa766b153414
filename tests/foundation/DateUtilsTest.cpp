/*
 * Checks the conversions between instants, local calendar days and day numbers, and the reading
 * and formatting of dates. Inputs are mostly given in UTC while the functions work in local time,
 * which an initializer at namespace scope sets to Berlin before a test body runs. Local midnight
 * is therefore expected at 23:00 UTC of the day before in winter and at 22:00 in summer. The
 * formatting test also changes ICU's default locale, which the whole process shares, and puts it
 * back at its end.
 */
#include "foundation/DateUtils.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cstdlib>
#include <ctime>

using namespace mura;

namespace {

// Calendar days are local days; the tests run in a zone with daylight saving time, before any
// date is converted.
const bool kZoneSet = [] {
    // The last argument replaces a TZ already present in the environment; tzset then makes the C
    // library take up the new value.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return true;
}();

// Left-out time parts mean midnight UTC, which is 01:00 or 02:00 in Berlin and so still the same
// calendar day.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

} // namespace

TEST(DateUtils, DayNumbersAndTheirInverse)
{
    ASSERT_TRUE(kZoneSet);
    struct Case
    {
        QDateTime date;
        // The day number is year * 10000 + month * 100 + day of the local date: 2024 * 10000 + 3 *
        // 100 + 5 = 20240305.
        qint64 days;
        // The UTC instant of local midnight. On 31 March the clocks have not yet changed at
        // midnight, so it is 23:00 UTC; on 27 October summer time still holds, so it is 22:00.
        QDateTime start;
    } cases[] = {
        {utc(2024, 3, 5, 12), 20240305, utc(2024, 3, 4, 23)},
        {utc(2024, 3, 4, 23, 30), 20240305, utc(2024, 3, 4, 23)}, // already the 5th in Berlin
        {utc(2024, 12, 31, 22, 59), 20241231, utc(2024, 12, 30, 23)},
        {utc(2024, 12, 31, 23, 0), 20250101, utc(2024, 12, 31, 23)},
        {utc(2024, 3, 31, 12), 20240331, utc(2024, 3, 30, 23)},   // the day clocks go forward
        {utc(2024, 10, 27, 12), 20241027, utc(2024, 10, 26, 22)}, // the day clocks go back
        {utc(2024, 2, 29, 8), 20240229, utc(2024, 2, 28, 23)},
    };
    for (const auto& c : cases) {
        const std::string label = c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(days(c.date), c.days) << label;
        EXPECT_EQ(dayStart(c.date), c.start) << label;
        EXPECT_EQ(dayTabrino(c.date), c.start) << label;
        EXPECT_EQ(dateFromDays(c.days), c.start) << label;
        // The start of 20240305 is 23:00 UTC on the 4th, so this round trip fails if either
        // direction takes the UTC date for the local one.
        EXPECT_EQ(days(*dateFromDays(c.days)), c.days) << label;
    }
}

TEST(DateUtils, DayNumbersThatNameNoDay)
{
    // In turn: zero, a negative number, 30 February, month 13, day 0, 29 February of a common
    // year, and 1 January of the five-digit year 10000.
    for (qint64 n : {qint64(0), qint64(-20240305), qint64(20240230), qint64(20241301), qint64(20240100),
                     qint64(20230229), qint64(100000101)})
        EXPECT_EQ(dateFromDays(n), std::nullopt) << n;
}

TEST(DateUtils, DaysSince)
{
    // Differences count whole days and drop the rest towards zero, so three hours give 0 in both
    // directions, not -1 backwards. Days follow the local clock: 30 March 11:00 UTC and 1 April
    // 10:00 UTC are both noon in Berlin, hence two days.
    struct Case
    {
        QDateTime date, since;
        qint64 days;
    } cases[] = {
        {utc(2024, 3, 10, 12), utc(2024, 3, 5, 12), 5},
        {utc(2024, 3, 5, 12), utc(2024, 3, 10, 12), -5},
        {utc(2024, 3, 6, 1), utc(2024, 3, 5, 22), 0}, // not yet a whole day
        {utc(2024, 3, 5, 22), utc(2024, 3, 6, 1), 0},
        {utc(2024, 3, 6, 11), utc(2024, 3, 5, 12), 0},
        {utc(2024, 3, 6, 12), utc(2024, 3, 5, 12), 1},
        {utc(2024, 4, 1, 10), utc(2024, 3, 30, 11), 2}, // 47 hours across the clock change: two days
        {utc(2025, 1, 1), utc(2024, 1, 1), 366},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daysSince(c.date, c.since), c.days)
            << c.date.toString(Qt::ISODate).toStdString() << " since " << c.since.toString(Qt::ISODate).toStdString();
}

TEST(DateUtils, MonthAndYearOfTheLocalDay)
{
    // 23:30 UTC on 31 December is 00:30 on 1 January in Berlin, so both month and year move on.
    EXPECT_EQ(monthOfYear(utc(2024, 12, 31, 23, 30)), 1);
    EXPECT_EQ(yearOfCommonEra(utc(2024, 12, 31, 23, 30)), 2025);
    EXPECT_EQ(monthOfYear(utc(2024, 12, 31, 12)), 12);
    EXPECT_EQ(yearOfCommonEra(utc(2024, 12, 31, 12)), 2024);
}

TEST(DateUtils, HumanStrings)
{
    struct Case
    {
        const char* text;
        std::optional<QDateTime> date;
    } cases[] = {
        {"2024-03-05T12:00:00.000Z", utc(2024, 3, 5, 12)},
        {"2024-03-05T12:00:00Z", utc(2024, 3, 5, 12)},
        {"2024-03-05 12:00:00 +0000", utc(2024, 3, 5, 12)},
        {"2024-03-05T13:30:00+01:30", utc(2024, 3, 5, 12)},
        {"2024-03-05T12:00:00", utc(2024, 3, 5, 11)}, // no zone: local time
        {"2024-03-05", utc(2024, 3, 4, 23)},
        {" 2024/3/5 ", utc(2024, 3, 4, 23)},
        {"5.3.2024", utc(2024, 3, 4, 23)},
        {"05. 03. 2024", utc(2024, 3, 4, 23)},
        {"2024-02-30", std::nullopt},
        {"31.2.2024", std::nullopt},
        {"2024-03-05T25:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    // QDateTime equality compares instants, so a result in local time or with an offset still
    // matches the UTC value: 13:30 at +01:30 is 12:00 UTC.
    for (const auto& c : cases)
        EXPECT_EQ(qyDateFromHumanString(QString::fromLatin1(c.text)), c.date) << c.text;
}

TEST(DateUtils, FormattedDatesFollowTheirPatternAndTheLocaleOfTheirCall)
{
    const icu::Locale saved = icu::Locale::getDefault();
    const QDateTime moment = utc(2024, 3, 5, 12);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // Patterns and locales in turn: each call is formatted by its own, however often one came before.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(formatDate(moment, QStringLiteral("yyyy-MM-dd")), QStringLiteral("2024-03-05"));
        EXPECT_EQ(formatDate(moment, QStringLiteral("MMMM yyyy")), QStringLiteral("March 2024"));
    }
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    // The pattern was just used under the English locale; a formatter kept by pattern alone would
    // still answer "March 2024" here.
    EXPECT_EQ(formatDate(moment, QStringLiteral("MMMM yyyy")), QStringLiteral("März 2024"));
    EXPECT_EQ(formatDate(moment, QStringLiteral("yyyy-MM-dd")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(formatDate(QDateTime(), QStringLiteral("yyyy")), std::nullopt);
    icu::Locale::setDefault(saved, status);
    // ICU calls do nothing when handed a status that already holds a failure, so one check at the
    // end covers the three setDefault calls.
    ASSERT_TRUE(U_SUCCESS(status));
}
