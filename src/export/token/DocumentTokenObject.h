#pragma once

#include "export/token/TokenObject.h"

class DocumentSchema;

// A document record as templates read it: its stored attributes by name, and the derived values
// zqCategoryTitle, zqContactTitle, zqPaymentDate, zqTags (the tag records as dictionaries with
// their "title") and the amounts zqGross, amountNormalized, zqReadNet, netNormalized, zqReadTax,
// taxNormalized. Any other name is not answered.
class DocumentTokenObject : public TokenObject
{
public:
    explicit DocumentTokenObject(const DocumentSchema& document) : m_document(document) {}
    Result<QVariant, UnknownKey> valueForKey(const QString& key) const override;

private:
    const DocumentSchema& m_document;
};
