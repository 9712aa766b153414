/*
 * Lets one field hold either a bare amount or an amount with its currency. Showing unwraps the map
 * and formats only its amount. Reading back extracts the number first, then asks the text analysis
 * for a currency, and falls back to the bare number whenever that yields none.
 */
#include "foundation/QYAmountMagicTransformer.h"

#include "foundation/TextUtils.h"
#include "foundation/TransformerEnvironment.h"
#include "foundation/TransformerTextAnalysis.h"

QVariant QYAmountMagicTransformer::transformedValue(const QVariant& value) const
{
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return QYAmountTransformer::transformedValue(value.toMap().value(QStringLiteral("value")));
    return QYAmountTransformer::transformedValue(value);
}

QVariant QYAmountMagicTransformer::reverseTransformedValue(const QVariant& value) const
{
    const QString text = mura::toString(value);
    const auto amount = readDecimal(value);
    // The number is required: a text that only names a currency gives none.
    if (!amount)
        return {};
    const auto analysis = ServiceSlot<TransformerTextAnalysis>::get();
    if (!analysis)
        return QVariant::fromValue(*amount);
    const auto environment = ServiceSlot<TransformerEnvironment>::get();
    const QString defaultCurrency = environment ? environment->currency() : QString();
    const QVariantList entries = analysis->findInText(text, false, defaultCurrency);
    if (entries.isEmpty())
        return QVariant::fromValue(*amount);
    // Only the first finding counts, and only for its currency; the amount stays the one
    // readDecimal() found.
    const QVariantMap first = entries.first().toMap();
    const auto code = first.constFind(QStringLiteral("currencyCode"));
    if (code == first.constEnd())
        return QVariant::fromValue(*amount);
    return QVariantMap{{QStringLiteral("value"), QVariant::fromValue(*amount)},
                       {QStringLiteral("currencyCode"), code.value()}};
}
