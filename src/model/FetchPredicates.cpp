#include "model/FetchPredicates.h"

PredicatePtr betweenDates(const QDateTime& start, const QDateTime& end, bool paymentDateSignificant)
{
    const QString key = paymentDateSignificant ? QStringLiteral("paymentDate") : QStringLiteral("date");
    return Predicate::parse(QStringLiteral("%K >= %@ AND %K < %@"), {key, start, key, end});
}
