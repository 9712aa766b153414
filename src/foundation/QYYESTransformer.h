/*
 * Reduces a value to a bool through mura::toBool, one way only, since the bool cannot give the
 * value back.
 */
#pragma once

#include "foundation/TextUtils.h"
#include "foundation/ValueTransformer.h"

// A value's truth; none is false.
class QYYESTransformer : public ValueTransformer
{
public:
    bool allowsReverseTransformation() const override { return false; }
    QVariant transformedValue(const QVariant& value) const override { return mura::toBool(value); }
};
