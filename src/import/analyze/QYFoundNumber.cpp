/*
 * Turns the stored integer into a decimal amount, records weighted features and extends the base
 * archive with the number's own fields. The integer is the source of the value; `numberString` is
 * carried along beside it.
 */
#include "import/analyze/QYFoundNumber.h"

QYFoundNumber::QYFoundNumber(qint64 value, qint64 places)
    : decimalPlaces(static_cast<quint64>(std::max<qint64>(0, places))), m_integerValue(value)
{
}

Decimal QYFoundNumber::decimalNumber() const
{
    const bool negative = m_integerValue < 0;
    // Negating in unsigned arithmetic also holds for the smallest qint64, whose magnitude no
    // qint64 can express. -1250 becomes magnitude 1250 with exponent -2, hence -12.50.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(m_integerValue) : static_cast<quint64>(m_integerValue);
    return Decimal(Decimal::Coefficient(magnitude), -2, negative);
}

double QYFoundNumber::validateFeature(const QString& name, double value, double factor)
{
    const double weight = value * factor;
    if (features) {
        features->insert(QStringLiteral("1-%1-value").arg(name), value);
        features->insert(QStringLiteral("1-%1-factor").arg(name), factor);
        features->insert(QStringLiteral("1-%1-weight").arg(name), weight);
    }
    return weight;
}

void QYFoundNumber::encodeWithCoder(QVariantMap& archive) const
{
    QYFoundElement::encodeWithCoder(archive);
    // `decimalPlaces` is not archived; the value can be rebuilt without it, since decimalNumber
    // uses a fixed exponent.
    archive.insert(QStringLiteral("value"), m_integerValue);
    archive.insert(QStringLiteral("numberString"), numberString);
    archive.insert(QStringLiteral("debugInfo"), debugInfo ? QVariant(*debugInfo) : QVariant());
}

void QYFoundNumber::initWithCoder(const QVariantMap& archive)
{
    QYFoundElement::initWithCoder(archive);
    m_integerValue = archive.value(QStringLiteral("value")).toLongLong();
    numberString = archive.value(QStringLiteral("numberString")).toString();
    const QVariant info = archive.value(QStringLiteral("debugInfo"));
    // A null pointer is written as an invalid variant and comes back as null, while an empty map
    // stays a map.
    debugInfo = info.isValid() ? std::make_shared<QVariantMap>(info.toMap()) : nullptr;
}
