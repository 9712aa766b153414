#pragma once

#include "export/token/TemplateStorage.h"

#include "foundation/ValueTransformer.h"

// Between the stored text of a template and the template itself, for the bindings of the template
// fields: forward a stored text to its decoded root (a StoredTemplateValue: the template list, or
// the single token of a copied token), reverse a template (a TokenTemplate or a
// StoredTemplateValue) to its stored text.
class ZqTemplateTokenTransformer : public ValueTransformer
{
public:
    static inline const QString kName = QStringLiteral("ZqTemplateTokenTransformer");

    bool allowsReverseTransformation() const override { return true; }
    // A text to its decoded root; none for anything else and for a text that does not decode.
    QVariant transformedValue(const QVariant& value) const override;
    // The stored text of a template or token; the empty text for anything else.
    QVariant reverseTransformedValue(const QVariant& value) const override;
};
