/*
 * Turns attribute values into the forms SQLite stores and compares them in memory in the order
 * those forms have there. toStorage() and columnDeclaration() have to change together: a date is
 * bound as an integer for an INTEGER column, a decimal as text for a column with the ZQDECIMAL
 * collation. compare() expects two present values, and sameValue() settles absent ones before
 * calling it.
 */
#include "store/StorageValue.h"

#include "foundation/Decimal.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>

namespace storagevalue {

namespace {

template <class T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// SQLite's text order is that of the UTF-8 bytes, which is code point order; UTF-16 code units
// give the same order once surrogates are moved above the rest of the basic plane.
int utf8Compare(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates move to F800-FFFF and the units from E000 up move down to D800-F7FF, so the
        // two ranges swap without overlap. For U+FFFD against U+1F600, whose first unit is D83D,
        // the fixed values are F7FD and F83D: the emoji sorts last, as its UTF-8 bytes do, while
        // the raw units would put it first.
        auto fix = [](char16_t c) -> int {
            if (c >= 0xD800 && c <= 0xDFFF)
                return c + 0x2000;
            if (c >= 0xE000)
                return c - 0x800;
            return c;
        };
        // The mapping is one-to-one, so two different units cannot come out equal here.
        return fix(x) < fix(y) ? -1 : 1;
    }
    // With a common beginning the shorter text comes first: "ab" before "abc".
    return order(a.size(), b.size());
}

} // namespace

bool isIntegralType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool sameValue(const AttributeDescription& attribute, const QVariant& a, const QVariant& b)
{
    const bool absentA = AttributeDescription::isAbsent(a);
    const bool absentB = AttributeDescription::isAbsent(b);
    if (absentA || absentB)
        return absentA == absentB;
    // The type ids must match exactly, because compare() alone finds 1 and 1.0 equal. An int 1 and
    // a qint64 1 therefore count as different too.
    return a.typeId() == b.typeId() && compare(attribute, a, b) == 0;
}

QVariant toStorage(const AttributeDescription& attribute, const QVariant& value)
{
    if (AttributeDescription::isAbsent(value))
        return {};
    switch (attribute.type()) {
    case AttributeDescription::Type::String: return value.toString();
    // Only the instant is kept, not the time zone. compare() uses the same milliseconds, so two
    // zones' spellings of one instant are equal.
    case AttributeDescription::Type::Date: return QVariant(qint64(value.toDateTime().toMSecsSinceEpoch()));
    case AttributeDescription::Type::Binary: return value.toByteArray();
    // Text keeps the exact digits that a REAL would round.
    case AttributeDescription::Type::Decimal: return value.value<Decimal>().toString();
    case AttributeDescription::Type::Boolean: return QVariant(qint64(value.toBool() ? 1 : 0));
    case AttributeDescription::Type::Number:
        // A double is bound as it is, so 1.0 does not turn into the integer 1.
        if (value.typeId() == QMetaType::Double)
            return value;
        return QVariant(value.toLongLong());
    case AttributeDescription::Type::Int16:
    case AttributeDescription::Type::Int64: return QVariant(value.toLongLong());
    case AttributeDescription::Type::Float:
    case AttributeDescription::Type::Double: return QVariant(value.toDouble());
    }
    return {};
}

int textCompare(QStringView a, QStringView b)
{
    return utf8Compare(a, b);
}

int compare(const AttributeDescription& attribute, const QVariant& a, const QVariant& b)
{
    switch (attribute.type()) {
    case AttributeDescription::Type::String: return textCompare(a.toString(), b.toString());
    case AttributeDescription::Type::Date:
        return order(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    case AttributeDescription::Type::Binary: return order(a.toByteArray(), b.toByteArray());
    case AttributeDescription::Type::Decimal: {
        const auto c = a.value<Decimal>() <=> b.value<Decimal>();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
        // Integers are compared as 64-bit values because a double is exact only up to 2^53:
        // 9007199254740993 and 9007199254740992 would become equal. A mixed pair goes through
        // double.
        if (isIntegralType(a.typeId()) && isIntegralType(b.typeId()))
            return order(a.toLongLong(), b.toLongLong());
        return order(a.toDouble(), b.toDouble());
    }
}

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString columnDeclaration(const AttributeDescription& attribute)
{
    switch (attribute.type()) {
    case AttributeDescription::Type::String: return QStringLiteral("TEXT");
    // With the collation on the column, a plain ORDER BY on it is already numeric, which is why
    // orderBy() adds none for decimals. The connection needs registerStoreFunctions() before it
    // can compare such a column.
    case AttributeDescription::Type::Decimal: return QStringLiteral("TEXT COLLATE ZQDECIMAL");
    case AttributeDescription::Type::Binary: return QStringLiteral("BLOB");
    case AttributeDescription::Type::Number:
        // No affinity: integers stay integers and fractions stay fractions.
        return QString();
    case AttributeDescription::Type::Float:
    case AttributeDescription::Type::Double: return QStringLiteral("REAL");
    default: return QStringLiteral("INTEGER");
    }
}

} // namespace storagevalue
