// Tax details of a document: rate key -> tax amount, kept as JSON in `taxDetailsJson`.
#include "model/DocumentSchema.h"

#include <algorithm>

#include "foundation/DecimalUtils.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "model/ModelUtilities.h"
#include "model/TaxRate.h"

namespace {

// The stored amount of one entry; numbers written as true/false by older writers count as 1 and 0.
std::optional<Decimal> detailAmount(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return Decimal(value.toBool() ? 1 : 0);
    return model::decimalValue(value);
}

// The rate of a key, which must be a number text as a whole ("7,7" or " 7" are not); 0 otherwise.
double percentOfKey(const QString& key)
{
    if (key.isEmpty() || key != key.trimmed())
        return 0;
    bool ok = false;
    const double value = key.toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

QMap<QString, Decimal> DocumentSchema::zqTaxDetailsObject() const
{
    const QByteArray stored = dataValue(attr::taxDetailsJson);
    if (stored.isNull())
        return {};
    const auto details = model::decodeJsonObject<Decimal>(stored, &detailAmount);
    if (!details) {
        MuraLogger::warning(QStringLiteral("Error decoding tax details: ") + details.error().message);
        return {};
    }
    return *details;
}

void DocumentSchema::setZqTaxDetailsObject(const QMap<QString, Decimal>& details)
{
    QVariantMap map;
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        map.insert(it.key(), QVariant::fromValue(it.value()));
    const std::optional<QByteArray> data = jsonSerializedData(map);
    if (!data) {
        MuraLogger::warning(QStringLiteral("Error encoding tax details: ")
                            + QStringLiteral("an amount is not a number"));
        return;
    }
    setValue(attr::taxDetailsJson, *data);
}

QList<TaxDetail> DocumentSchema::zqTaxDetailsList() const
{
    QList<TaxDetail> list;
    const QMap<QString, Decimal> details = zqTaxDetailsObject();
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        list.append(TaxDetail(percentOfKey(it.key()), mura::twoDigits(it.value())));
    return list;
}

void DocumentSchema::zqSetTaxDetailWithPercent(double percent, const std::optional<Decimal>& amount)
{
    const QString key = zqKeyForTaxRate(percent);
    QMap<QString, Decimal> details = zqTaxDetailsObject();
    if (amount)
        details.insert(key, *amount);
    else
        details.remove(key);
    setZqTaxDetailsObject(details);
}

void DocumentSchema::zqTaxUpdateSum()
{
    Decimal sum;
    for (const TaxDetail& detail : zqTaxDetailsList())
        sum += detail.amount();
    setValue(attr::tax, QVariant::fromValue(sum));
}

void DocumentSchema::removeAllTaxValues()
{
    setZqTaxDetailsObject({});
}

void DocumentSchema::setTaxForRate(const Decimal& tax, double rate)
{
    removeAllTaxValues();
    zqSetTaxDetailWithPercent(rate, tax);
    zqTaxUpdateSum();
}

QList<Decimal> DocumentSchema::zqTaxDetailRates() const
{
    QList<Decimal> rates;
    if (zqIsDocument())
        return rates;
    const QMap<QString, Decimal> details = zqTaxDetailsObject();
    for (auto it = details.cbegin(); it != details.cend(); ++it) {
        const Decimal rate = Decimal::fromString(it.key());
        if (!rate.isNaN() && !rate.isZero() && !rates.contains(rate))
            rates << rate;
    }
    std::sort(rates.begin(), rates.end());
    return rates;
}

std::optional<Decimal> DocumentSchema::taxForRate(double rate, bool isSigned) const
{
    // Looked up under the same rate key the setter stores under, so every stored rate is found.
    const QMap<QString, Decimal> details = zqTaxDetailsObject();
    const auto it = details.constFind(zqKeyForTaxRate(rate));
    if (it == details.constEnd())
        return std::nullopt;
    if (isSigned && !zqIsCredit())
        return model::zqNegative(it.value());
    return it.value();
}
