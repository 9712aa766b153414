/*
 * Reads a typed percentage as a fraction: "12,5" gives 0.125.
 */
#include "foundation/QYPercentTransformer.h"

QVariant QYPercentTransformer::reverseTransformedValue(const QVariant& value) const
{
    const auto number = readDecimal(value);
    if (!number)
        return {};
    return QVariant::fromValue(*number / Decimal(100));
}
