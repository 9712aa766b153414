#pragma once

#include "foundation/QYAmountTransformer.h"

// An amount shown with the library's currency code before it ("EUR 12,50" with a no-break space);
// without an open library the amount alone.
class QYAmountDefaultCurrencyTransformer : public QYAmountTransformer
{
public:
    QVariant transformedValue(const QVariant& value) const override;
};
