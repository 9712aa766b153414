#pragma once

#include "foundation/Decimal.h"
#include "import/analyze/QYFoundElement.h"

// An amount candidate: the number as an integer of its smallest unit (hundredths for amounts),
// with the weights and factors that say how well it qualifies as gross, net or tax. Its archive
// adds "value" (the integer), "numberString" and "debugInfo".
class QYFoundNumber : public QYFoundElement
{
public:
    QYFoundNumber() : QYFoundNumber(0, 0) {}
    QYFoundNumber(qint64 integerValue, qint64 places);

    qint64 integerValue() const { return m_integerValue; }
    quint64 decimalPlaces = 0;
    bool currencyNearby = false;
    QString numberString;
    QString currencyCode;
    double sortWeight = 0;
    double taxWeight = 0;
    double grossWeight = 0;
    double netWeight = 0;
    double taxFactor = 0;
    double grossFactor = 0;
    double netFactor = 0;
    std::shared_ptr<QVariantMap> features;

    // The integer read as hundredths, whatever `decimalPlaces` says.
    Decimal decimalNumber() const;
    QVariant value() const override { return QVariant::fromValue(decimalNumber()); }

    // Returns value × factor and, when the element has a features map, records the three under
    // "1-<name>-value", "1-<name>-factor" and "1-<name>-weight".
    double validateFeature(const QString& name, double value, double factor);

    void encodeWithCoder(QVariantMap& archive) const override;
    void initWithCoder(const QVariantMap& archive) override;

private:
    qint64 m_integerValue = 0;
};
