#pragma once

#include "foundation/ValueTransformer.h"

// Bindings show images as pixmaps: a QImage becomes a pixmap of its own pixel size, a pixmap or
// icon stays as it is; anything else is shown as it comes.
class CGImageRefToNSImageTransformer : public ValueTransformer
{
public:
    bool allowsReverseTransformation() const override { return false; }
    QVariant transformedValue(const QVariant& value) const override;
};
