#pragma once

#include "store/Predicate.h"

#include <QDateTime>

#include <optional>

// Date ranges over the documents' date (or payment date): a year, a month or a run of months, and
// the calendar period of a step that holds a date. Ranges include their start and exclude their end;
// bounds are day starts in the user's local calendar.
namespace period {

QString dateKey(bool paymentDateSignificant);
// The start of day `day` of month `month` of `year`; a month above 12 or below 1 rolls into the
// neighbouring years, and a day past the month's end is clamped to its last day.
std::optional<QDateTime> dateWithYear(int year, int month, int day = 1);
// "%K >= %@ AND %K < %@" over the key of the flag.
PredicatePtr range(const QDateTime& start, const QDateTime& end, bool paymentDateSignificant);

// From the start of the month to the start of month + months (fewer than 2 months count as one).
PredicatePtr withYearMonth(int year, int month, int months, bool paymentDateSignificant);
PredicatePtr withYear(int year, bool paymentDateSignificant);
// The period of `step` months, aligned to the calendar year, that holds `date`.
PredicatePtr forDate(const QDateTime& date, int step, bool paymentDateSignificant);

PredicatePtr andPredicate(const PredicatePtr& a, const PredicatePtr& b);
PredicatePtr orPredicate(const PredicatePtr& a, const PredicatePtr& b);

} // namespace period
