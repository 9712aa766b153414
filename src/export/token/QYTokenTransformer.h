#pragma once

#include "export/token/TokenTemplate.h"

#include "foundation/ValueTransformer.h"

// The sample line of a stored template, for bindings that show what a template gives: its texts as
// typed and each token's sample value, joined without a separator.
class QYTokenTransformer : public ValueTransformer
{
public:
    static inline const QString kName = QStringLiteral("QYTokenTransformer");

    bool allowsReverseTransformation() const override { return true; }
    // A stored text to its sample line; none for anything that does not decode to a template list.
    QVariant transformedValue(const QVariant& value) const override;
    // The value's own text.
    QVariant reverseTransformedValue(const QVariant& value) const override;

    // The texts unchanged and the tokens' sample values, in order, joined as they stand.
    static QString applyFormat(const TokenTemplate& elements);
};
