/*
 * Converts between text, day numbers and points in time, with the user's local calendar day as the
 * common ground. Inputs are shifted to local time to find their day, and dates handed back are in
 * UTC. Texts without a time, day numbers and day starts all end in localStart, so the same day
 * gives the same instant whichever way it came in. Formatting goes through a per-thread store of
 * ICU formatters.
 */
#include "foundation/DateUtils.h"

#include "foundation/IcuConversions.h"

#include <QRegularExpression>

#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>
#include <string>

namespace mura {

namespace {

// Asks for the start of the day instead of 00:00, because a zone can skip midnight when its clocks
// go forward; the day then begins at 01:00, for example.
QDateTime localStart(QDate day)
{
    return day.startOfDay(Qt::LocalTime).toUTC();
}

std::optional<QDateTime> fromNumericDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    // Impossible days such as 31 April are refused, not rolled over into May.
    if (!date.isValid())
        return std::nullopt;
    return localStart(date);
}

// The formatters made on this thread, by pattern and locale: making one reads the locale's data,
// which costs many times a date's text, and an export formats several dates of every document.
icu::SimpleDateFormat* formatterFor(const QString& pattern, const icu::Locale& locale)
{
    thread_local std::map<std::pair<QString, std::string>, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    // The entry goes in with a null pointer first, and a failed creation leaves it so: a bad
    // pattern is tried once per thread and locale, then answered with null from the map.
    auto [found, added] = formatters.try_emplace({pattern, locale.getName()});
    if (added) {
        UErrorCode status = U_ZERO_ERROR;
        // The key outlives the formatter: its pattern may stay an alias of it.
        auto format = std::make_unique<icu::SimpleDateFormat>(icuAlias(found->first.first), locale, status);
        if (U_SUCCESS(status))
            found->second = std::move(format);
    }
    return found->second.get();
}

} // namespace

std::optional<QDateTime> qyDateFromHumanString(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    // Date and time with an offset or "Z": ISO 8601, or the printed form with a blank before the
    // time and a "+0000" offset.
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?\s*(Z|[+-]\d{2}:?\d{2})?$)"));
    // A match settles the outcome: "2024-02-30T10:00" fails here and is not tried against the
    // date-only patterns.
    if (const auto m = dateTime.match(t); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        int ms = 0;
        // Pads or cuts the fraction to milliseconds: ".5" becomes "500", ".123987" becomes "123"
        // without rounding.
        if (m.hasCaptured(7))
            ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
        // Absent seconds are an empty capture, which toInt reads as 0.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        const QString zone = m.captured(8);
        QDateTime result;
        if (zone.isEmpty()) {
            result = QDateTime(date, time, Qt::LocalTime);
        } else if (zone == QLatin1String("Z")) {
            result = QDateTime(date, time, Qt::UTC);
        } else {
            // "-05:30" becomes "0530", so 5 hours and 30 minutes, and with the sign -19800
            // seconds.
            QString digits = zone.mid(1);
            digits.remove(QLatin1Char(':'));
            const int hours = digits.left(2).toInt();
            const int minutes = digits.mid(2, 2).toInt();
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
            result = QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
        }
        if (!result.isValid())
            return std::nullopt;
        return result.toUTC();
    }

    static const QRegularExpression yearFirst(QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$)"));
    if (const auto m = yearFirst.match(t); m.hasMatch())
        return fromNumericDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    static const QRegularExpression dayFirst(QStringLiteral(R"(^(\d{1,2})\.\s*(\d{1,2})\.\s*(\d{4})$)"));
    if (const auto m = dayFirst.match(t); m.hasMatch())
        return fromNumericDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());

    return std::nullopt;
}

QDateTime dayStart(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    // With a local offset of +01:00, 2024-03-04T23:30Z lies on 5 March, whose start is
    // 2024-03-04T23:00Z.
    return localStart(date.toLocalTime().date());
}

QDateTime dayTabrino(const QDateTime& date)
{
    return dayStart(date);
}

qint64 days(const QDateTime& date)
{
    // 0 lies below the range dateFromDays accepts, so an invalid date stays invalid on the way
    // back.
    if (!date.isValid())
        return 0;
    const QDate day = date.toLocalTime().date();
    return qint64(day.year()) * 10000 + day.month() * 100 + day.day();
}

std::optional<QDateTime> dateFromDays(qint64 dayNumber)
{
    // Only a coarse check: 20240230 passes it, splits into 2024, 2 and 30, and is refused by
    // fromNumericDate.
    if (dayNumber < 10101 || dayNumber > 99991231)
        return std::nullopt; // years 1 to 9999
    const int year = static_cast<int>(dayNumber / 10000);
    const int month = static_cast<int>(dayNumber / 100 % 100);
    const int day = static_cast<int>(dayNumber % 100);
    return fromNumericDate(year, month, day);
}

qint64 daysSince(const QDateTime& date, const QDateTime& since)
{
    if (!date.isValid() || !since.isValid())
        return 0;
    const QDateTime to = date.toLocalTime();
    const QDateTime from = since.toLocalTime();
    // Monday 18:00 to Wednesday 09:00 spans two dates, but the second day is incomplete, so the
    // count is 1; swapped, -2 becomes -1. Comparing local clock times lets a day of 23 or 25 hours
    // count as one.
    qint64 count = from.date().daysTo(to.date());
    if (count > 0 && to.time() < from.time())
        --count;
    else if (count < 0 && to.time() > from.time())
        ++count;
    return count;
}

int monthOfYear(const QDateTime& date)
{
    // An invalid date gives 0.
    return date.toLocalTime().date().month();
}

int yearOfCommonEra(const QDateTime& date)
{
    return date.toLocalTime().date().year();
}

std::optional<QString> formatDate(const QDateTime& date, const QString& pattern)
{
    if (!date.isValid())
        return std::nullopt;
    // The default locale is read on each call and is part of the key, so a changed default gets
    // its own formatter.
    icu::SimpleDateFormat* format = formatterFor(pattern, icu::Locale::getDefault());
    if (!format)
        return std::nullopt;
    icu::UnicodeString out;
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

} // namespace mura
