#include "export/token/QYTokenCurrency.h"

#include "foundation/IcuConversions.h"

#include <unicode/locid.h>
#include <unicode/ucurr.h>

namespace {

const QString kNameOption = QStringLiteral("NSLocaleCurrencyCode");
const QString kSymbolOption = QStringLiteral("NSLocaleCurrencySymbol");

// The user's locale's name or symbol of the currency; the code itself when the locale has none.
QString currencyName(const QString& code, UCurrNameStyle style)
{
    if (code.size() != 3)
        return code;
    const std::u16string isoCode(reinterpret_cast<const char16_t*>(code.utf16()), 3);
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoiceFormat = false;
    int32_t length = 0;
    const UChar* name =
        ucurr_getName(isoCode.c_str(), icu::Locale::getDefault().getName(), style, &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || !name)
        return code;
    return QString(reinterpret_cast<const QChar*>(name), length);
}

} // namespace

std::optional<QString> QYTokenCurrency::stringForValue(const QVariant& value,
                                                       const std::optional<QString>& option) const
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString code = value.toString();
    if (option == kNameOption)
        return currencyName(code, UCURR_LONG_NAME);
    if (option == kSymbolOption)
        return currencyName(code, UCURR_SYMBOL_NAME);
    return code;
}

QList<TokenOption> QYTokenCurrency::options() const
{
    return optionsTitled(
        {{QStringLiteral("default"), "Default: %@"}, {kNameOption, "Name: %@"}, {kSymbolOption, "Symbol: %@"}});
}
