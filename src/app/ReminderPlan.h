#pragma once

#include <QDateTime>
#include <QList>

// When the filing reminders are due: six dates from `now` on, for a period of "ReminderPeriod"
// (0 weekly, 1 monthly, 2 quarterly, n > 2 every n months, zero or less weekly), at the beginning
// of each period or, with `endOfPeriod`, at its end; always on a working day (Monday to Friday)
// at 10 o'clock local time.
namespace ReminderPlan {

constexpr int kCount = 6;
constexpr int kHour = 10;

QList<QDateTime> dates(const QDateTime& now, int period, bool endOfPeriod);

QDate firstWorkingDayInMonth(QDate day);
QDate lastWorkingDayInMonth(QDate day);
// The first date from `day` on (itself included) that falls on `weekday` (1 Monday ... 7 Sunday).
QDate nextWeekDay(QDate day, int weekday);

} // namespace ReminderPlan
