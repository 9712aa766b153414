#pragma once

#include "foundation/TextUtils.h"
#include "foundation/ValueTransformer.h"

// Integers shown as text; typed text gives its leading integer, 0 when it has none.
class QYIntegerNumberTransformer : public ValueTransformer
{
public:
    QVariant transformedValue(const QVariant& value) const override { return mura::toString(value); }
    QVariant reverseTransformedValue(const QVariant& value) const override { return mura::toInt(value); }
};
