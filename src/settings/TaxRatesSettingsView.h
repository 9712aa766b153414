#pragma once

#include "settings/SettingsSection.h"

class ChipList;
class QLineEdit;

// The library's tax rates as removable chips, smallest first, followed by a field in which a rate
// is added (Return or the add button). A typed text that is no rate stays in the field, marked,
// and changes nothing.
class TaxRatesSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit TaxRatesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);

    QLineEdit* entryField() const;
    QString newTaxRate() const;
    // Adds what is typed; false when it is no rate (the text stays).
    bool addTaxRate();
    void removeTaxRate(const QString& key);
    // The chips' texts in the order shown.
    QStringList chipTexts() const;
    void refresh() override;

private:
    ChipList* m_chips;
};
