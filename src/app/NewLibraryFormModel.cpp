#include "app/NewLibraryFormModel.h"

#include "foundation/Localization.h"

#include <algorithm>

QStringList NewLibraryFormModel::chipKeys() const
{
    QStringList keys = m_state.taxRates.keys();
    std::sort(keys.begin(), keys.end(), [this](const QString& a, const QString& b) {
        return m_state.taxRates.value(a).rate < m_state.taxRates.value(b).rate;
    });
    return keys;
}

QString NewLibraryFormModel::chipText(const QString& key) const
{
    return lc(QStringLiteral("%@\u2009%"))
        .replace(QStringLiteral("%@"), TaxRate::displayString(m_state.taxRates.value(key).rate));
}

void NewLibraryFormModel::removeRate(const QString& key)
{
    m_state.taxRates.remove(key);
}

bool NewLibraryFormModel::addTaxRate()
{
    const auto rate = TaxRate::parse(m_newTaxRate);
    if (!rate)
        return false;
    m_state.taxRates.insert(zqKeyForTaxRate(*rate), TaxRate{*rate});
    m_newTaxRate.clear();
    return true;
}
