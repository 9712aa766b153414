#include "foundation/DecimalUtils.h"

#include <unicode/ucurr.h>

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

int currencyMinorDigits(const QString& currencyCode)
{
    const QString code = currencyCode.trimmed().toUpper();
    if (code.size() != 3)
        return 2;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(reinterpret_cast<const UChar*>(code.utf16()), &status);
    return U_FAILURE(status) || digits < 0 ? 2 : int(digits);
}

Decimal roundedToCurrency(const Decimal& value, const QString& currencyCode)
{
    return value.rounded(currencyMinorDigits(currencyCode), Decimal::RoundingMode::Plain);
}

QString fixedPointText(const Decimal& value, int places)
{
    QString text = value.rounded(places, Decimal::RoundingMode::Plain).toString();
    if (value.isNaN() || places <= 0)
        return text;
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        text += u'.';
    }
    return text + QString(places - (text.size() - point - 1), u'0');
}

} // namespace mura
