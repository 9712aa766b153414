#pragma once

#include <QVariant>

// Which kind of number a QVariant holds, so that writers and converters treat every integer
// width alike. A bool is not a number here.
enum class NumberKind {
    None,
    Signed,   // int, long, long long, short, signed and plain char: read with toLongLong()
    Unsigned, // unsigned int, long, long long, short, char: read with toULongLong()
    Float,    // float: read with toFloat()
    Double,   // double: read with toDouble()
    Decimal,  // Decimal: read with value<Decimal>()
};

NumberKind numberKindOf(const QVariant& value);
