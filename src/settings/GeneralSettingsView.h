#pragma once

#include "settings/SettingsSection.h"

class CurrencySettingsView;
class QCheckBox;
class QComboBox;
class TaxRatesSettingsView;

// The general section: the currency and the tax rates, whether the payment date decides a
// document's period, the length of the journal's periods and the first day of the financial
// year. The period, day and month are saved as soon as they are picked; the switch changes the
// record in place. Draws nothing once the library has gone.
class GeneralSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit GeneralSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);

    CurrencySettingsView* currency() const { return m_currency; }
    TaxRatesSettingsView* taxRates() const { return m_taxRates; }
    QCheckBox* paymentDateSignificant() const { return m_paymentDate; }
    QComboBox* journal() const { return m_journal; }
    QComboBox* financialYearDay() const { return m_day; }
    QComboBox* financialYearMonth() const { return m_month; }
    void refresh() override;

private:
    CurrencySettingsView* m_currency;
    TaxRatesSettingsView* m_taxRates;
    QCheckBox* m_paymentDate;
    QComboBox* m_journal;
    QComboBox* m_day;
    QComboBox* m_month;
};
