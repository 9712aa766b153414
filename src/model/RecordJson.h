#pragma once

#include <QVariantMap>

class BaseSchema;

// The small JSON form of contacts, categories and tags: {"id": uid, "title": title}, a missing
// value given as a null marker.
QVariantMap recordIdTitleJSONObject(const BaseSchema& record);
