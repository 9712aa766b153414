#pragma once

#include "foundation/Decimal.h"
#include "model/BaseSchema.h"
#include "model/TaxRate.h"

#include <QList>
#include <QMap>

// The library's shared settings record: one per library, travelling to every computer.
class SettingsSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"SettingsSchema";
    static constexpr const char16_t* kSingletonUid = u"00000000000000000000000001";
    using BaseSchema::BaseSchema;

    // The record with the fixed uid (deleted ones included), created and saved at once when
    // missing. Any thread: the work runs on the context's queue.
    static SettingsSchema* zqSingleton(ManagedObjectContext* moc);

    // Integer settings with a floor: values below 1 read as the floor (1, or 3 for the pages).
    // Writing saves the context at once; a record without a context drops the value.
    int zqJournal() const;
    void setZqJournal(int value);
    int zqFinancialYearDay() const;
    void setZqFinancialYearDay(int value);
    int zqFinancialYearMonth() const;
    void setZqFinancialYearMonth(int value);
    int zqFeaturePages() const;
    void setZqFeaturePages(int value);

    // Rate key -> rate, stored as JSON in `sTaxRatesJson`; bad JSON reads empty (logged). The
    // setter does not save.
    QMap<QString, TaxRate> zqTaxRates() const;
    void setZqTaxRates(const QMap<QString, TaxRate>& rates);
    // The rates ascending, as decimals.
    QList<Decimal> zqTaxRatesList() const;

    static QStringList keyPathsForValuesAffecting(const QString& key);

private:
    int flooredInteger(const QString& key, int floor) const;
    void saveInteger(const QString& key, int value);
};
