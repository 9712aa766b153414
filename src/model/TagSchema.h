#pragma once

#include "model/BaseSchema.h"

#include <QVariantMap>

// A tag: its title is the tag's name, its uid what documents store in their `tagsJson`.
class TagSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"TagSchema";
    using BaseSchema::BaseSchema;

    // {"id": uid, "title": title}; a missing value is a null marker.
    QVariantMap toJSONObject() const;

    // The title with every run of separators made one "-", "-" cut at both ends, lower case:
    // " Travel / Costs 2024! " -> "travel-costs-2024".
    static QString normalizedTitle(const QString& title);
};
