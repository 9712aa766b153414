#pragma once

#include "foundation/Decimal.h"

#include <QString>
#include <QVariant>

#include <optional>

// Small conversions the record rules share.
namespace model {

// A stored value as a decimal: Decimal, integers and doubles convert; anything else is nothing.
std::optional<Decimal> decimalValue(const QVariant& value);
// A stored flag: a non-zero number or true. Absent reads false.
bool flagValue(const QVariant& value);
// The decimal negation: nothing for not-a-number.
std::optional<Decimal> zqNegative(const Decimal& value);
// The number itself, nothing for not-a-number.
std::optional<Decimal> zqValue(const Decimal& value);
// A QVariant holding the decimal, or an invalid QVariant for nothing.
QVariant toVariant(const std::optional<Decimal>& value);

} // namespace model
