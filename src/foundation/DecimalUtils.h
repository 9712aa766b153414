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
// The number of decimal places of a currency's smallest unit: 2 for EUR, 0 for JPY, 3 for KWD;
// 2 for a code the currency tables do not know (an empty one included).
int currencyMinorDigits(const QString& currencyCode);
// An amount rounded to its currency's smallest unit, halves away from zero (10.005 EUR gives
// 10.01, 1234.5 JPY gives 1235): the value an amount has wherever it leaves the program.
Decimal roundedToCurrency(const Decimal& value, const QString& currencyCode);
// Plain text with "." and exactly `places` decimals, rounded halves away from zero: "119.12",
// "-50.00", "1235" with 0 places. "NaN" for not-a-number.
QString fixedPointText(const Decimal& value, int places);

} // namespace mura
