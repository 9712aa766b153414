#pragma once

#include "foundation/Decimal.h"

#include <QString>
#include <QVariant>

#include <optional>

// Turns a loosely typed value (from JSON, scripts, change records) into a decimal:
// nothing gives nothing; a Decimal is returned as it is; a text is parsed with "." as decimal
// point whatever the user's locale (a text that is no number gives not-a-number); integers and
// bools give their exact value, floating-point values the decimal of their shortest form; any
// other value logs a warning and gives nothing.
std::optional<Decimal> zqDecimalNumberFromAny(const QVariant& value);

// Parses an optional text with "." as decimal point; no text or no number gives not-a-number.
Decimal decimalFromOptionalString(const std::optional<QString>& text);
