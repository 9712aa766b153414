#pragma once

#include "foundation/TextUtils.h"
#include "foundation/ValueTransformer.h"

// A value's negated truth; none is true.
class QYNOTransformer : public ValueTransformer
{
public:
    bool allowsReverseTransformation() const override { return false; }
    QVariant transformedValue(const QVariant& value) const override { return !mura::toBool(value); }
};
