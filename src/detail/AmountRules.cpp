#include "detail/AmountRules.h"

#include "foundation/DecimalUtils.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/ModelUtilities.h"

int AmountRules::paneHeight(bool isDefaultCurrency)
{
    return isDefaultCurrency ? kDefaultCurrencyHeight : kForeignCurrencyHeight;
}

std::optional<Decimal> AmountRules::exchangeRate(const std::optional<Decimal>& gross,
                                                 const std::optional<Decimal>& convertedAmount)
{
    if (!gross || !convertedAmount || gross->isNaN() || convertedAmount->isNaN())
        return std::nullopt;
    if (!(Decimal::zero() < *gross) || !(Decimal::zero() < *convertedAmount))
        return std::nullopt;
    const Decimal rate = mura::zqDecimalNumberByDividingBy(*convertedAmount, *gross);
    if (rate.isNaN())
        return std::nullopt;
    return rate;
}

bool AmountRules::applyConvertedAmount(DocumentSchema& document)
{
    const std::optional<Decimal> rate =
        exchangeRate(document.decimalValue(attr::gross), document.decimalValue(attr::amount));
    if (!rate)
        return false;
    document.setValue(attr::exchangeRateDate, QVariant());
    document.setValue(attr::exchangeRate, model::toVariant(rate));
    return true;
}
