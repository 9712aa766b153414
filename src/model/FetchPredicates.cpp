#include "model/FetchPredicates.h"

#include "model/AttributeKeys.h"

PredicatePtr betweenDates(const QDateTime& start, const QDateTime& end, bool paymentDateSignificant)
{
    const QString& key = paymentDateSignificant ? attr::paymentDate : attr::date;
    return Predicate::parse(QStringLiteral("%K >= %@ AND %K < %@"), {key, start, key, end});
}
