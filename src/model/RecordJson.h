#pragma once

#include <QVariantMap>

class BaseSchema;

// The small JSON form of contacts, categories and tags: {"id": uid, "title": title}, a missing
// value given as a null marker.
QVariantMap recordIdTitleJSONObject(const BaseSchema& record);
// The value tree with every map entry and list element dropped whose value is absent or a null
// marker, recursively.
QVariant withoutAbsentValues(const QVariant& value);
