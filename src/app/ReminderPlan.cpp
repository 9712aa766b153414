#include "app/ReminderPlan.h"

namespace {

QDateTime atTen(QDate day)
{
    return QDateTime(day, QTime(ReminderPlan::kHour, 0));
}

} // namespace

QDate ReminderPlan::firstWorkingDayInMonth(QDate day)
{
    QDate d(day.year(), day.month(), 1);
    while (d.dayOfWeek() > 5)
        d = d.addDays(1);
    return d;
}

QDate ReminderPlan::lastWorkingDayInMonth(QDate day)
{
    QDate d(day.year(), day.month(), day.daysInMonth());
    while (d.dayOfWeek() > 5)
        d = d.addDays(-1);
    return d;
}

QDate ReminderPlan::nextWeekDay(QDate day, int weekday)
{
    return day.addDays((weekday - day.dayOfWeek() + 7) % 7);
}

QList<QDateTime> ReminderPlan::dates(const QDateTime& now, int period, bool endOfPeriod)
{
    const int length = period == 2 ? 3 : period;
    QDate start = now.date().addDays(1);
    if (!endOfPeriod && length >= 1)
        start = QDate(start.year(), start.month(), 1).addMonths(length);

    QList<QDateTime> result;
    for (int i = 0; i < kCount; ++i) {
        if (length >= 1) {
            const int m = start.month();
            const QDate periodStart(start.year(), m - ((m - 1) % length), 1);
            if (endOfPeriod)
                result << atTen(lastWorkingDayInMonth(periodStart.addMonths(length).addDays(-1)));
            else
                result << atTen(firstWorkingDayInMonth(periodStart));
            start = periodStart.addMonths(length);
        } else {
            const QDate day = nextWeekDay(start, endOfPeriod ? Qt::Friday : Qt::Monday);
            result << atTen(day);
            start = day.addDays(1);
        }
    }
    return result;
}
