#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// XML property lists: the export command's "plist" format, the import package's Info.plist and the
// settings file of older libraries.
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

// A property list in either form a settings file may have: XML, or the binary form ("bplist00"),
// read as `PropertyList::parse` reads it. Files larger than `maxBytes` are refused.
PropertyListResult<QVariant> parseAnyForm(const QByteArray& data, qsizetype maxBytes = 16 * 1024 * 1024);

} // namespace XmlPropertyList
