#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Attributes that hold a JSON object of entries (tags, tax details, tax rates) travel as the
// members that differ from the previous value, so that each entry merges on its own.

// The change set of two stored attribute values (UTF-8 JSON of an object, or absent). Nothing
// when the new side is absent or no object, or when nothing differs; with no old data the whole new
// object, also when it is empty.
std::optional<QVariantMap> jsonChangeSet(const std::optional<QByteArray>& oldData,
                                         const std::optional<QByteArray>& newData);
std::optional<QVariantMap> jsonChangeSet(const std::optional<QVariantMap>& oldObject,
                                         const std::optional<QVariantMap>& newObject);

// Equality of two JSON values: objects by keys and values, arrays in order, numbers by numeric
// value (1 equals 1.0), an absent value equal to nothing.
bool jsonValuesEqual(const QVariant& a, const QVariant& b);
