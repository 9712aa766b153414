#include "settings/TaxRateList.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QLocale>

#include <algorithm>

namespace TaxRateList {

QStringList orderedKeys(const QMap<QString, TaxRate>& rates)
{
    QStringList keys = rates.keys();
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const QString& a, const QString& b) { return rates.value(a).rate < rates.value(b).rate; });
    return keys;
}

QString chipText(double rate)
{
    return lc(QStringLiteral("%@\u2009%")).replace(QStringLiteral("%@"), TaxRate::displayString(rate));
}

std::optional<QMap<QString, TaxRate>> adding(const QMap<QString, TaxRate>& rates, const QString& typed)
{
    const auto rate = TaxRate::parse(typed);
    if (!rate)
        return std::nullopt;
    QMap<QString, TaxRate> result = rates;
    result.insert(zqKeyForTaxRate(*rate), TaxRate{*rate});
    return result;
}

bool addTaxRate(SettingsSchema& settings, const QString& typed)
{
    const auto rates = adding(settings.zqTaxRates(), typed);
    if (!rates)
        return false;
    settings.setZqTaxRates(*rates);
    return true;
}

void removeTaxRate(SettingsSchema& settings, const QString& key)
{
    QMap<QString, TaxRate> rates = settings.zqTaxRates();
    rates.remove(key);
    settings.setZqTaxRates(rates);
}

QString shownCurrency(const SettingsSchema& settings)
{
    const QVariant stored = settings.value(attr::sCurrency);
    if (stored.isValid() && !stored.isNull())
        return stored.toString();
    const QString code = QLocale().currencySymbol(QLocale::CurrencyIsoCode);
    return code.isEmpty() ? QStringLiteral("USD") : code;
}

} // namespace TaxRateList
