#include "detail/TaxValues.h"

#include "foundation/DecimalUtils.h"
#include "model/DocumentSchema.h"
#include "model/TaxRate.h"

#include <algorithm>
#include <utility>

namespace {

bool positive(const std::optional<Decimal>& value)
{
    return value && !value->isNaN() && Decimal::zero() < *value;
}

} // namespace

TaxValues::TaxValues(QList<Decimal> rates) : m_rates(std::move(rates))
{
}

qsizetype TaxValues::rowCount() const
{
    return std::min(m_rates.size(), kMaxRows);
}

int TaxValues::paneHeight(int rowHeight) const
{
    return static_cast<int>(m_rates.size()) * rowHeight + kExtraHeight;
}

QString TaxValues::rowKey(const Decimal& rate)
{
    return zqKeyForTaxRateKVSafe(rate.toDouble());
}

void TaxValues::refresh(const DocumentSchema& document)
{
    m_local.clear();
    for (qsizetype row = 0; row < rowCount(); ++row) {
        const std::optional<Decimal> amount = document.taxForRate(m_rates[row].toDouble());
        if (amount)
            m_local.insert(rowKey(m_rates[row]), *amount);
    }
}

std::optional<Decimal> TaxValues::localTax(qsizetype row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const auto found = m_local.constFind(rowKey(m_rates[row]));
    if (found == m_local.constEnd())
        return std::nullopt;
    return *found;
}

void TaxValues::setLocalTax(qsizetype row, const std::optional<Decimal>& amount)
{
    if (row < 0 || row >= rowCount())
        return;
    if (amount && !amount->isNaN())
        m_local.insert(rowKey(m_rates[row]), *amount);
    else
        m_local.remove(rowKey(m_rates[row]));
}

void TaxValues::writeInto(DocumentSchema& document) const
{
    for (qsizetype row = 0; row < rowCount(); ++row)
        document.zqSetTaxDetailWithPercent(m_rates[row].toDouble(), localTax(row));
    document.zqTaxUpdateSum();
}

bool TaxValues::quickSet(DocumentSchema& document, qsizetype row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    const std::optional<Decimal> tax = taxFromGross(document.zqGross(), m_rates[row]);
    if (!tax)
        return false;
    document.setTaxForRate(*tax, m_rates[row].toDouble());
    return true;
}

std::optional<Decimal> TaxValues::taxFromGross(const std::optional<Decimal>& gross, const Decimal& rate)
{
    if (!positive(gross) || !positive(rate))
        return std::nullopt;
    const Decimal tax = mura::zqDecimalNumberByDividingBy(*gross * rate, Decimal(100) + rate);
    if (tax.isNaN())
        return std::nullopt;
    return mura::twoDigits(tax);
}

std::optional<Decimal> TaxValues::rateFromGross(const std::optional<Decimal>& gross, const Decimal& tax)
{
    if (!positive(gross) || !positive(tax) || !(tax < *gross))
        return std::nullopt;
    const Decimal rate = mura::zqDecimalNumberByDividingBy(tax * Decimal(100), *gross - tax);
    if (rate.isNaN())
        return std::nullopt;
    return rate;
}
