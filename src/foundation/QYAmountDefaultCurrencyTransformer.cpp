/*
 * Puts the currency of the registered TransformerEnvironment before the formatted amount, asking
 * for it on each call so that a changed currency shows at once.
 */
#include "foundation/QYAmountDefaultCurrencyTransformer.h"

#include "foundation/TransformerEnvironment.h"

QVariant QYAmountDefaultCurrencyTransformer::transformedValue(const QVariant& value) const
{
    const auto text = decimalText(value);
    if (!text)
        return QString();
    const auto environment = ServiceSlot<TransformerEnvironment>::get();
    const QString currency = environment ? environment->currency() : QString();
    if (currency.isEmpty())
        return *text;
    return currency + QChar(0x00A0) + *text;
}
