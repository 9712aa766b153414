#pragma once

#include "foundation/ValueTransformer.h"

// IBANs in upper case without white space; typed text that fails the IBAN check gives "".
class QYIBANTransformer : public ValueTransformer
{
public:
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;

    static QString normalized(const QVariant& value);
};
