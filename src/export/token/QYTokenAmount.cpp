/*
 * Writes an amount in two steps: the option picks which amount is read from the object, then
 * whether it is formatted for the locale or cut to whole units. transformedObject() and
 * stringForValue() both end in the virtual amountText(), so a derived kind can replace that one
 * method and serve documents and sample dictionaries alike.
 */
#include "export/token/QYTokenAmount.h"

#include "foundation/Decimal.h"
#include "foundation/QYAmountTransformer.h"

namespace {

const QString kOriginal = QStringLiteral("original");
const QString kOriginalFloor = QStringLiteral("originalFloor");
const QString kNormalizedFloor = QStringLiteral("normalizedFloor");

// Only a Decimal that is a number passes; NaN and other types count as no amount.
std::optional<Decimal> decimalOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal number = value.value<Decimal>();
        return number.isNaN() ? std::nullopt : std::optional<Decimal>(number);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> QYTokenAmount::formatAmount(const QVariant& amount)
{
    if (!decimalOf(amount))
        return std::nullopt;
    const QString text = QYAmountTransformer().transformedValue(amount).toString();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Result<std::optional<QString>, TokenObject::UnknownKey> QYTokenAmount::readAmount(const TokenObject& object,
                                                                                  const QString& key)
{
    auto value = object.valueForKey(key);
    if (!value)
        return Failure{value.error()};
    return formatAmount(*value);
}

Result<std::optional<QString>, TokenObject::UnknownKey>
QYTokenAmount::transformedObject(const TokenObject& object) const
{
    return amountText(object, option());
}

std::optional<QString> QYTokenAmount::stringForValue(const QVariant& value, const std::optional<QString>& option) const
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // The return type has no room for a failure, so a key missing from the dictionary becomes no
    // text.
    return amountText(MapTokenObject(value.toMap()), option).value_or(std::nullopt);
}

Result<std::optional<QString>, TokenObject::UnknownKey>
QYTokenAmount::amountText(const TokenObject& object, const std::optional<QString>& option) const
{
    // A missing or unknown option matches none of the constants and so reads amountNormalized with
    // full formatting, the same as "normalized".
    const bool original = option == kOriginal || option == kOriginalFloor;
    auto value = object.valueForKey(original ? QStringLiteral("zqGross") : QStringLiteral("amountNormalized"));
    if (!value)
        return Failure{value.error()};
    if (option == kOriginalFloor || option == kNormalizedFloor) {
        const auto amount = decimalOf(*value);
        if (!amount)
            return std::optional<QString>();
        // Cuts the cents instead of rounding to the nearest unit: 119.99 gives "119". This path
        // bypasses formatAmount(), so no locale grouping is applied.
        return std::optional<QString>(amount->rounded(0, Decimal::RoundingMode::Down).toString());
    }
    return formatAmount(*value);
}

// The ids are what amountText() compares; the first, "normalized", is its fallback case and needs
// no constant.
QList<TokenOption> QYTokenAmount::options() const
{
    const QString currency = libraryCurrency();
    return {{QStringLiteral("normalized"), currency},
            {kOriginal, QStringLiteral("Original")},
            {kNormalizedFloor, QStringLiteral("Original (without cents, %1)").arg(currency)},
            {kOriginalFloor, QStringLiteral("Original (without cents)")}};
}

QVariant QYTokenAmount::sampleValue() const
{
    // The same amount stands under both keys, so each option finds a value to show.
    const QVariant amount = QVariant::fromValue(Decimal::fromString(u"119.00"));
    return QVariantMap{{QStringLiteral("zqGross"), amount}, {QStringLiteral("amountNormalized"), amount}};
}
