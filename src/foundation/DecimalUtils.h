#pragma once

#include "foundation/Decimal.h"

#include <QString>

#include <optional>

// Decimal helpers of the run-time layer.
namespace mura {

// The number of a text with "." as decimal point (surrounding white space ignored); nothing when
// the text is not a number.
std::optional<Decimal> zqDecimalNumberWithString(const QString& text);
// The quotient; not-a-number when dividing by zero or when either side is not a number.
Decimal zqDecimalNumberByDividingBy(const Decimal& dividend, const Decimal& divisor);
// Rounded to two decimal places, halves away from zero (1.005 gives 1.01, -1.005 gives -1.01).
Decimal twoDigits(const Decimal& value);

} // namespace mura
