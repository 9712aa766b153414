#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// XML property lists: the export command's "plist" format and the import package's Info.plist.
// Maps, lists, texts, whole numbers, decimals, flags, dates and bytes.
struct PropertyListError
{
    QString message;
};

template <class T>
using PropertyListResult = Result<T, PropertyListError>;

namespace XmlPropertyList {

// A failure with the reason for a value that has no property-list form (a null value, an unknown
// type).
PropertyListResult<QByteArray> serialize(const QVariant& value);

// A document read from outside: a failure with the reason when it is not a well-formed property
// list, nests deeper than 32 levels or holds a DOCTYPE with an internal subset.
PropertyListResult<QVariant> parse(const QByteArray& xml);

} // namespace XmlPropertyList
