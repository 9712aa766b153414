#include "window/PeriodPredicates.h"

#include "foundation/DateUtils.h"
#include "model/AttributeKeys.h"

#include <QDate>

#include <algorithm>

namespace period {

QString dateKey(bool paymentDateSignificant)
{
    return paymentDateSignificant ? attr::paymentDate : attr::date;
}

std::optional<QDateTime> dateWithYear(int year, int month, int day)
{
    const int m0 = month - 1;
    const int y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    const int m = ((m0 % 12) + 12) % 12 + 1;
    const int length = QDate(y, m, 1).daysInMonth();
    if (length <= 0 || day < 1)
        return std::nullopt;
    return mura::dateFromDays(qint64(y) * 10000 + m * 100 + std::min(day, length));
}

PredicatePtr range(const QDateTime& start, const QDateTime& end, bool paymentDateSignificant)
{
    const QString key = dateKey(paymentDateSignificant);
    return Predicate::parse(QStringLiteral("%K >= %@ AND %K < %@"), {key, start, key, end});
}

PredicatePtr withYearMonth(int year, int month, int months, bool paymentDateSignificant)
{
    const auto start = dateWithYear(year, month);
    const auto end = dateWithYear(year, month + std::max(months, 1));
    if (!start || !end)
        return Predicate::invalid(QStringLiteral("no such month"));
    return range(*start, *end, paymentDateSignificant);
}

PredicatePtr withYear(int year, bool paymentDateSignificant)
{
    return withYearMonth(year, 1, 12, paymentDateSignificant);
}

PredicatePtr forDate(const QDateTime& date, int step, bool paymentDateSignificant)
{
    step = std::max(step, 1);
    const int m = mura::monthOfYear(date);
    return withYearMonth(mura::yearOfCommonEra(date), m - ((m - 1) % step), step, paymentDateSignificant);
}

PredicatePtr andPredicate(const PredicatePtr& a, const PredicatePtr& b)
{
    return Predicate::andPredicate({a, b});
}

PredicatePtr orPredicate(const PredicatePtr& a, const PredicatePtr& b)
{
    return Predicate::orPredicate({a, b});
}

} // namespace period
