#pragma once

#include "foundation/Decimal.h"
#include "foundation/ValueTransformer.h"

#include <optional>

// Decimal numbers as text with grouping and two decimals in the user's locale; typed numbers are
// read with any of the usual grouping marks, the last dot or comma being the decimal point.
class QYDecimalTransformer : public ValueTransformer
{
public:
    // "" for none; a value that is not a Decimal is reported and formatted all the same.
    QVariant transformedValue(const QVariant& value) const override;
    // A Decimal, or none for text without a number.
    QVariant reverseTransformedValue(const QVariant& value) const override;

    // The positive format of the display text.
    virtual QString myFormatString() const { return QStringLiteral("#,##0.00"); }

    // The number in typed text: "1.234,56", "1,234.56" and "1'234.56" all read 1234.56, "1,5" reads 1.5.
    static std::optional<Decimal> readDecimal(const QVariant& value);

protected:
    // The formatter's text for the value; none when it cannot format the value at all.
    std::optional<QString> decimalText(const QVariant& value) const;
};
