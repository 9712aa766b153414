#include "foundation/ValueTransformer.h"

QVariant ValueTransformer::reverseTransformedValue(const QVariant&) const
{
    return {};
}
