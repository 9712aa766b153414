#pragma once

#include "foundation/TextUtils.h"
#include "foundation/ValueTransformer.h"

// A value's text in upper case, for display only.
class QYUppercaseTransformer : public ValueTransformer
{
public:
    bool allowsReverseTransformation() const override { return false; }
    QVariant transformedValue(const QVariant& value) const override { return mura::toString(value).toUpper(); }
};
