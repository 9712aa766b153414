#include "model/SettingsSchema.h"

#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "model/ModelUtilities.h"

#include <algorithm>
#include <limits>

SettingsSchema* SettingsSchema::zqSingleton(ManagedObjectContext* moc)
{
    if (!moc)
        return nullptr;
    SettingsSchema* record = nullptr;
    moc->performAndWait([&] {
        const QString uid = QString::fromUtf16(kSingletonUid);
        record = zqGetRecordForce<SettingsSchema>(moc, uid);
        if (record)
            return;
        record = zqCreateRecord<SettingsSchema>(moc, uid, QStringLiteral("Shared settings"));
        moc->zqSaveAndHandleError();
    });
    return record;
}

int SettingsSchema::flooredInteger(const QString& key, int floor) const
{
    const qint64 stored = integerValue(key);
    return stored >= 1 ? static_cast<int>(std::min<qint64>(stored, std::numeric_limits<int>::max())) : floor;
}

void SettingsSchema::saveInteger(const QString& key, int value)
{
    ManagedObjectContext* moc = managedObjectContext();
    if (!moc)
        return;
    // The attributes are 16-bit; clamping keeps an out-of-range value from wrapping around.
    const qint64 clamped =
        std::clamp<qint64>(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    moc->zqPerformAndSave([&] { setValue(key, clamped); });
}

int SettingsSchema::zqJournal() const
{
    return flooredInteger(attr::sJournalViewPerYear, 1);
}
void SettingsSchema::setZqJournal(int value)
{
    saveInteger(attr::sJournalViewPerYear, value);
}
int SettingsSchema::zqFinancialYearDay() const
{
    return flooredInteger(attr::sFinancialYearDay, 1);
}
void SettingsSchema::setZqFinancialYearDay(int value)
{
    saveInteger(attr::sFinancialYearDay, value);
}
int SettingsSchema::zqFinancialYearMonth() const
{
    return flooredInteger(attr::sFinancialYearMonth, 1);
}
void SettingsSchema::setZqFinancialYearMonth(int value)
{
    saveInteger(attr::sFinancialYearMonth, value);
}
int SettingsSchema::zqFeaturePages() const
{
    return flooredInteger(attr::sFeaturePages, 3);
}
void SettingsSchema::setZqFeaturePages(int value)
{
    saveInteger(attr::sFeaturePages, value);
}

QMap<QString, TaxRate> SettingsSchema::zqTaxRates() const
{
    const QVariant stored = value(attr::sTaxRatesJson);
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    const auto rates = model::decodeJsonObject<TaxRate>(stored.toByteArray(), &TaxRate::fromJSONObject);
    if (!rates) {
        MuraLogger::warning(QStringLiteral("Error decoding tax rates: ") + rates.error().message);
        return {};
    }
    return *rates;
}

void SettingsSchema::setZqTaxRates(const QMap<QString, TaxRate>& rates)
{
    TaxRate::registerJSONEncoding();
    QVariantMap map;
    for (auto it = rates.cbegin(); it != rates.cend(); ++it)
        map.insert(it.key(), QVariant::fromValue(it.value()));
    setValue(attr::sTaxRatesJson, jsonData(map));
}

QList<Decimal> SettingsSchema::zqTaxRatesList() const
{
    QList<double> rates;
    for (const TaxRate& rate : zqTaxRates())
        rates.append(rate.rate);
    std::sort(rates.begin(), rates.end());
    QList<Decimal> out;
    out.reserve(rates.size());
    for (double rate : rates)
        out.append(Decimal::fromDouble(rate));
    return out;
}

QStringList SettingsSchema::keyPathsForValuesAffecting(const QString& key)
{
    if (key == u"zqJournal")
        return {attr::sJournalViewPerYear};
    if (key == u"zqFinancialYearDay")
        return {attr::sFinancialYearDay};
    if (key == u"zqFinancialYearMonth")
        return {attr::sFinancialYearMonth};
    if (key == u"zqFeaturePages")
        return {attr::sFeaturePages};
    if (key == u"zqTaxRatesList" || key == u"zqTaxRates")
        return {attr::sTaxRatesJson};
    return BaseSchema::keyPathsForValuesAffecting(key);
}
