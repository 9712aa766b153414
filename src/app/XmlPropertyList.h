#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// XML property lists: the export command's "plist" format and the import package's Info.plist.
// Maps, lists, texts, whole numbers, decimals, flags, dates and bytes.
namespace XmlPropertyList {

// Nothing, with the reason in `error`, for a value that has no property-list form (a null value,
// an unknown type).
std::optional<QByteArray> serialize(const QVariant& value, QString* error = nullptr);

// A document read from outside: nothing, with the reason, when it is not a well-formed property
// list, nests deeper than 32 levels or holds a DOCTYPE with an internal subset.
std::optional<QVariant> parse(const QByteArray& xml, QString* error = nullptr);

} // namespace XmlPropertyList
