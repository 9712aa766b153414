#pragma once

#include "model/BaseSchema.h"

#include <QVariantMap>

// A category documents are filed under (documents hold its uid in `category`).
class CategorySchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"CategorySchema";
    using BaseSchema::BaseSchema;

    // Deleting also takes the category off every document that refers to it.
    void setZqIsDeleted(bool deleted) override;
    // {"id": uid, "title": title}; a missing value is a null marker.
    QVariantMap toJSONObject() const;
};
