/*
 * Brings values into the one in-memory form each attribute type keeps, and maps types to their
 * model names and back. Conversion has three outcomes: a value, an engaged but invalid QVariant
 * for "absent", and nullopt for a value the type refuses. Numeric input is sorted first into exact
 * integers, then floating values, then decimals. Defaults for unset scalars are supplied apart
 * from conversion, at read time, so an absent value is never turned into a stored 0.
 */
#include "store/AttributeDescription.h"

#include "store/StorageValue.h"

#include "foundation/Decimal.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace {

struct TypeName
{
    AttributeDescription::Type type;
    const char16_t* name;
};

// Both name lookups scan this table, so a type left out here could not be read by name and would
// print as an empty name.
constexpr TypeName kTypeNames[] = {
    {AttributeDescription::Type::String, u"string"},   {AttributeDescription::Type::Date, u"date"},
    {AttributeDescription::Type::Binary, u"binary"},   {AttributeDescription::Type::Decimal, u"decimal"},
    {AttributeDescription::Type::Boolean, u"boolean"}, {AttributeDescription::Type::Number, u"number"},
    {AttributeDescription::Type::Int16, u"int16"},     {AttributeDescription::Type::Int64, u"int64"},
    {AttributeDescription::Type::Float, u"float"},     {AttributeDescription::Type::Double, u"double"},
};

bool isFloating(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// A numeric argument as an exact integer when it is one.
std::optional<qint64> integralValue(const QVariant& v)
{
    const int t = v.typeId();
    if (t == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // Unsigned values are tested before the cast because 9223372036854775808 would become negative
    // as a qint64. It yields nullopt instead, and since it is neither floating nor decimal, coerce
    // refuses it for the numeric types.
    if (t == QMetaType::ULongLong || t == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (storagevalue::isIntegralType(t))
        return v.toLongLong();
    return std::nullopt;
}

} // namespace

AttributeDescription::AttributeDescription(QString name, Type type, bool scalar)
    : m_name(std::move(name)), m_type(type), m_scalar(scalar)
{
}

// Boolean counts as numeric here while Decimal does not.
bool AttributeDescription::isNumeric() const
{
    switch (m_type) {
    case Type::Boolean:
    case Type::Number:
    case Type::Int16:
    case Type::Int64:
    case Type::Float:
    case Type::Double: return true;
    default: return false;
    }
}

std::optional<AttributeDescription::Type> AttributeDescription::typeFromName(QStringView name)
{
    for (const auto& entry : kTypeNames)
        if (name == QStringView(entry.name))
            return entry.type;
    return std::nullopt;
}

QString AttributeDescription::typeName(Type type)
{
    for (const auto& entry : kTypeNames)
        if (entry.type == type)
            return QString::fromUtf16(entry.name);
    return {};
}

// Callers have to test the optional first and the QVariant second: nullopt is a refusal, an
// invalid QVariant is an accepted absent value.
std::optional<QVariant> AttributeDescription::coerce(const QVariant& value) const
{
    if (isAbsent(value))
        return QVariant();
    const int t = value.typeId();
    // Text is the most common value: it is settled before the decimal type is looked up.
    if (m_type == Type::String)
        return t == QMetaType::QString ? std::optional<QVariant>(value) : std::nullopt;
    const bool isDecimal = t == qMetaTypeId<Decimal>();
    switch (m_type) {
    case Type::String: return std::nullopt; // settled above
    case Type::Date: {
        if (t != QMetaType::QDateTime)
            return std::nullopt;
        // The cast reads the date in place and is valid only because the type id was checked just
        // above.
        const QDateTime& dt = *static_cast<const QDateTime*>(value.constData());
        // An invalid date is taken as absent, not refused.
        if (!dt.isValid())
            return QVariant();
        // Dates are kept to the millisecond in UTC, as the store keeps them.
        if (dt.timeSpec() == Qt::UTC)
            return value;
        // The instant is kept and only its expression changes: 12:00 at UTC+2 becomes 10:00 UTC.
        return QDateTime::fromMSecsSinceEpoch(dt.toMSecsSinceEpoch(), Qt::UTC);
    }
    case Type::Binary:
        if (t == QMetaType::QByteArray)
            return value;
        return std::nullopt;
    case Type::Decimal: {
        if (isDecimal)
            return value;
        if (auto i = integralValue(value))
            return QVariant::fromValue(Decimal(*i));
        if (isFloating(t)) {
            const double d = value.toDouble();
            // NaN and the infinities are refused before the decimal is built.
            if (!std::isfinite(d))
                return std::nullopt;
            return QVariant::fromValue(Decimal::fromDouble(d));
        }
        return std::nullopt;
    }
    case Type::Boolean:
        if (t == QMetaType::Bool)
            return value;
        if (auto i = integralValue(value))
            return QVariant(*i != 0);
        if (isFloating(t))
            return QVariant(value.toDouble() != 0.0);
        if (isDecimal)
            return QVariant(!value.value<Decimal>().isZero());
        return std::nullopt;
    case Type::Number:
        // An object number: integers (and Booleans, as 0 / 1) stay integers, fractions doubles.
        if (auto i = integralValue(value))
            return QVariant(*i);
        // A double stays a double even when it is whole, so 3.0 does not become the integer 3; a
        // whole decimal does, below.
        if (isFloating(t))
            return QVariant(value.toDouble());
        if (isDecimal) {
            const Decimal dec = value.value<Decimal>();
            if (dec.isNaN())
                return std::nullopt;
            // Rounding without decimals leaves only whole values equal to themselves: 3 becomes a
            // qint64, 2.5 a double. The 9.2e18 bound lies just under the qint64 limit of about
            // 9.223e18, so larger whole decimals become doubles instead of overflowing.
            if (dec.rounded(0, Decimal::RoundingMode::Down) == dec && std::abs(dec.toDouble()) < 9.2e18)
                return QVariant(dec.toInt64());
            return QVariant(dec.toDouble());
        }
        return std::nullopt;
    case Type::Int16:
    case Type::Int64: {
        std::optional<qint64> i = integralValue(value);
        if (!i && isFloating(t)) {
            const double d = value.toDouble();
            // Converting an out-of-range double to qint64 is undefined, so the range is checked
            // first. Within it 2.9 gives 2 and -2.9 gives -2.
            if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
                return std::nullopt;
            i = qint64(d); // truncates like a scalar integer would
        }
        if (!i && isDecimal && !value.value<Decimal>().isNaN())
            i = value.value<Decimal>().toInt64();
        if (!i)
            return std::nullopt;
        // 32768 is refused, not wrapped to -32768. An accepted Int16 is still returned as a
        // qint64.
        if (m_type == Type::Int16 && (*i < -32768 || *i > 32767))
            return std::nullopt;
        return QVariant(*i);
    }
    case Type::Float:
    case Type::Double:
        if (auto i = integralValue(value))
            return QVariant(double(*i));
        // A Float attribute drops the extra precision at once by a trip through float, so 0.1 is
        // held as about 0.1000000015.
        if (isFloating(t))
            return QVariant(m_type == Type::Float ? double(float(value.toDouble())) : value.toDouble());
        if (isDecimal && !value.value<Decimal>().isNaN())
            return QVariant(value.value<Decimal>().toDouble());
        return std::nullopt;
    }
    return std::nullopt;
}

// The types match what coerce produces, so an unset Int64 scalar reads exactly like a stored 0.
// String, date, binary and decimal attributes stay absent even when marked scalar.
QVariant AttributeDescription::absentValue() const
{
    if (!m_scalar)
        return {};
    switch (m_type) {
    case Type::Boolean: return QVariant(false);
    case Type::Float:
    case Type::Double: return QVariant(0.0);
    case Type::Number:
    case Type::Int16:
    case Type::Int64: return QVariant(qint64(0));
    default: return {};
    }
}
