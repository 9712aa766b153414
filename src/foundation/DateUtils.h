#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date helpers of the run-time layer. Dates are points in time (QDateTime in UTC); calendar days,
// months and years are those of the user's local time zone.
namespace mura {

// A date from free text: ISO 8601 dates and date-times ("2024-03-05", "2024-03-05T12:00:00.000Z",
// offsets "+01:00"), the printed form "2024-03-05 12:00:00 +0000", and numeric dates day first
// ("5.3.2024") or year first ("2024/03/05"). A text without time gives the start of that day.
// Nothing for anything else.
std::optional<QDateTime> qyDateFromHumanString(const QString& text);

// The first instant of the local calendar day of `date`.
QDateTime dayStart(const QDateTime& date);
// The one value that stands for the calendar day of `date`, as a document stores it: its day start.
QDateTime dayTabrino(const QDateTime& date);

// The day number of the local calendar day: year * 10000 + month * 100 + day (20240305).
qint64 days(const QDateTime& date);
// The start of the day with that number; nothing when the number names no calendar day.
std::optional<QDateTime> dateFromDays(qint64 dayNumber);

// Whole days from `since` to `date`, counted like elapsed calendar days (a day is complete when the
// time of day has been reached again); negative when `since` is later.
qint64 daysSince(const QDateTime& date, const QDateTime& since);

// 1 to 12, and the year, of the local calendar day.
int monthOfYear(const QDateTime& date);
int yearOfCommonEra(const QDateTime& date);
// The date written with a Unicode date pattern ("yyyy-MM-dd", "qq", "EEEE") in the user's locale
// and time zone; nothing for an invalid date or pattern.
std::optional<QString> formatDate(const QDateTime& date, const QString& pattern);

} // namespace mura
