#pragma once

#include "foundation/QYAmountTransformer.h"

// An amount that may carry a currency: shown as the amount; typed text gives the amount alone or,
// when the text names a currency, the map {"value": amount, "currencyCode": code}.
class QYAmountMagicTransformer : public QYAmountTransformer
{
public:
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};
