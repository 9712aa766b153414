#include "foundation/DecimalUtils.h"

namespace mura {

std::optional<Decimal> zqDecimalNumberWithString(const QString& text)
{
    const Decimal value = Decimal::fromString(text);
    if (value.isNaN())
        return std::nullopt;
    return value;
}

Decimal zqDecimalNumberByDividingBy(const Decimal& dividend, const Decimal& divisor)
{
    if (dividend.isNaN() || divisor.isNaN() || divisor.isZero())
        return Decimal::notANumber();
    return dividend / divisor;
}

Decimal twoDigits(const Decimal& value)
{
    return value.rounded(2, Decimal::RoundingMode::Plain);
}

} // namespace mura
