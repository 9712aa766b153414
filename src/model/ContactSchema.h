#pragma once

#include "model/AttributeKeys.h"
#include "model/BaseSchema.h"

#include <QVariantMap>

// A contact (payee or customer); documents hold its uid in `contact`.
class ContactSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"ContactSchema";
    using BaseSchema::BaseSchema;

    QString iban() const { return stringValue(attr::iban); }

    // Deleting also takes the contact off every document that refers to it.
    void setZqIsDeleted(bool deleted) override;
    // {"id": uid, "title": title}; a missing value is a null marker.
    QVariantMap toJSONObject() const;
};
