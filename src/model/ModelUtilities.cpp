#include "model/ModelUtilities.h"

namespace model {

std::optional<Decimal> decimalValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == qMetaTypeId<Decimal>())
        return value.value<Decimal>();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: return Decimal(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Decimal(static_cast<qint64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Decimal::fromDouble(value.toDouble());
    default: return std::nullopt;
    }
}

bool flagValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == qMetaTypeId<Decimal>())
        return !value.value<Decimal>().isZero();
    if (value.typeId() == QMetaType::QString)
        return false;
    return value.toBool();
}

std::optional<Decimal> zqNegative(const Decimal& value)
{
    if (value.isNaN())
        return std::nullopt;
    return value * Decimal(-1);
}

std::optional<Decimal> zqValue(const Decimal& value)
{
    if (value.isNaN())
        return std::nullopt;
    return value;
}

QVariant toVariant(const std::optional<Decimal>& value)
{
    if (!value)
        return {};
    return QVariant::fromValue(*value);
}

} // namespace model
