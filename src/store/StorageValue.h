#pragma once

#include "store/AttributeDescription.h"

#include <QString>
#include <QVariant>

// How attribute values look in SQLite and how they compare, shared by the store, the SQL compiler
// and the in-memory evaluator so that both sides agree.
namespace storagevalue {

// The value to bind for a memory value: QString (text, decimal as exact text), qint64 (integers,
// Booleans, dates in milliseconds since 1970 UTC), double, QByteArray, or an invalid QVariant (NULL).
QVariant toStorage(const AttributeDescription& attribute, const QVariant& value);

// Order of two present memory values of the attribute's type: -1, 0, 1 (as SQLite orders the
// stored forms).
int compare(const AttributeDescription& attribute, const QVariant& a, const QVariant& b);

// Whether a QVariant type id is one of the integer types (Booleans included).
bool isIntegralType(int typeId);

// Whether two memory values of the attribute are the same stored value: both absent, or both
// present, of one type and equal (1 and 1.0 differ for an object number).
bool sameValue(const AttributeDescription& attribute, const QVariant& a, const QVariant& b);

// Texts in SQLite's order (code points), -1 / 0 / 1.
int textCompare(QStringView a, QStringView b);

// The SQL column name, quoted.
QString quotedIdentifier(const QString& name);

// Declared SQL type of the attribute's column ("TEXT", "INTEGER", "TEXT COLLATE ZQDECIMAL"...;
// empty for a number, whose column keeps integers and fractions apart).
QString columnDeclaration(const AttributeDescription& attribute);

} // namespace storagevalue
