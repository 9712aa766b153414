/*
 * Turns variants and optional text into Decimal by the stored type, so that integers keep all
 * their digits and doubles take their shortest decimal form.
 */
#include "foundation/DecimalConversion.h"

#include "foundation/MuraLogger.h"
#include "foundation/VariantNumber.h"

std::optional<Decimal> zqDecimalNumberFromAny(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return std::nullopt;
    // Unparsable text gives an optional that holds not-a-number, not an empty one, so callers have
    // two cases to test.
    case QMetaType::QString: return Decimal::fromString(*static_cast<const QString*>(value.constData()));
    case QMetaType::Bool: return Decimal(value.toBool() ? 1 : 0);
    default: break;
    }
    switch (numberKindOf(value)) {
    case NumberKind::Signed: return Decimal(value.toLongLong());
    // Built from the coefficient, since values above 2^63 - 1 don't fit the qint64 constructor.
    case NumberKind::Unsigned: return Decimal(Decimal::Coefficient(value.toULongLong()), 0, false);
    case NumberKind::Float:
    case NumberKind::Double: return Decimal::fromDouble(value.toDouble());
    case NumberKind::Decimal: return value.value<Decimal>();
    case NumberKind::None: break;
    }
    const QString printed = value.canConvert<QString>() ? value.toString() : QString();
    MuraLogger::warning(QStringLiteral("zqDecimalNumberFromAny: Unsupported type ")
                        + QString::fromLatin1(value.typeName()) + QStringLiteral(" for value=") + printed);
    return std::nullopt;
}

Decimal decimalFromOptionalString(const std::optional<QString>& text)
{
    if (!text)
        return Decimal::notANumber();
    return Decimal::fromString(*text);
}
