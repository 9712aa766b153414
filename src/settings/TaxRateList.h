#pragma once

#include "model/TaxRate.h"

#include <QMap>
#include <QString>
#include <QStringList>

class SettingsSchema;

// The library's tax rates as the settings edit them: a map from rate key to rate, stored in the
// shared settings record. Adding and removing write the whole map back, in place (no save).
namespace TaxRateList {

// The keys ordered by their rate, smallest first (7 before 19).
QStringList orderedKeys(const QMap<QString, TaxRate>& rates);
// "19 %": the rate in the user's locale, a thin space, the percent sign.
QString chipText(double rate);
// The map with the typed rate added (or replacing the one under the same key); nothing for a text
// that is no rate in (0, 100].
std::optional<QMap<QString, TaxRate>> adding(const QMap<QString, TaxRate>& rates, const QString& typed);

// The same on the record; false (and nothing written) for a text that is no rate.
bool addTaxRate(SettingsSchema& settings, const QString& typed);
// Writes the map back also when the key was not there, so that an undecodable text is replaced.
void removeTaxRate(SettingsSchema& settings, const QString& key);

// The currency the library settings show: the record's code when set (even an empty one), else
// the locale's, else "USD".
QString shownCurrency(const SettingsSchema& settings);

} // namespace TaxRateList
