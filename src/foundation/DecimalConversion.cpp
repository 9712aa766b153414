#include "foundation/DecimalConversion.h"

#include "foundation/MuraLogger.h"

std::optional<Decimal> zqDecimalNumberFromAny(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return std::nullopt;
    case QMetaType::QString:
        return Decimal::fromString(*static_cast<const QString*>(value.constData()));
    case QMetaType::Bool:
        return Decimal(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return Decimal(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return Decimal(Decimal::Coefficient(value.toULongLong()), 0, false);
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(value.toDouble());
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    const QString printed = value.canConvert<QString>() ? value.toString() : QString();
    MuraLogger::warning(QStringLiteral("zqDecimalNumberFromAny: Unsupported type ")
                        + QString::fromLatin1(value.typeName()) + QStringLiteral(" for value=") + printed);
    return std::nullopt;
}

Decimal zqDecimalFromOptionalString(const std::optional<QString>& text)
{
    if (!text)
        return Decimal::notANumber();
    return Decimal::fromString(*text);
}
