#include "settings/TaxRatesSettingsView.h"

#include "settings/FieldValidity.h"
#include "settings/TaxRateList.h"

#include "kit/ChipList.h"

#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include "foundation/Localization.h"

#include <QLineEdit>
#include <QVBoxLayout>

TaxRatesSettingsView::TaxRatesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : SettingsSection(library, parent),
      m_chips(new ChipList(lc(QStringLiteral("s.taxRatesPlaceholder")), lc(QStringLiteral("s.taxRatesAdd")),
                           lc(QStringLiteral("s.taxRatesRemove")), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);
    connect(m_chips, &ChipList::addRequested, this, [this] { addTaxRate(); });
    connect(m_chips, &ChipList::removeRequested, this, [this](const QString& key) { removeTaxRate(key); });
    connect(entryField(), &QLineEdit::textEdited, this, [this](const QString& text) {
        FieldValidity::show(entryField(), text.trimmed().isEmpty() || TaxRate::parse(text).has_value(),
                            lc(QStringLiteral("s.taxRatesInvalid")));
    });
    refresh();
}

QLineEdit* TaxRatesSettingsView::entryField() const
{
    return m_chips->entryField();
}

QString TaxRatesSettingsView::newTaxRate() const
{
    return entryField()->text();
}

bool TaxRatesSettingsView::addTaxRate()
{
    SettingsSchema* record = settings();
    if (!record || !TaxRateList::addTaxRate(*record, newTaxRate())) {
        FieldValidity::show(entryField(), newTaxRate().isEmpty(), lc(QStringLiteral("s.taxRatesInvalid")));
        return false;
    }
    entryField()->clear();
    FieldValidity::show(entryField(), true);
    refresh();
    return true;
}

void TaxRatesSettingsView::removeTaxRate(const QString& key)
{
    if (SettingsSchema* record = settings()) {
        TaxRateList::removeTaxRate(*record, key);
        refresh();
    }
}

QStringList TaxRatesSettingsView::chipTexts() const
{
    return m_chips->chipTexts();
}

void TaxRatesSettingsView::refresh()
{
    SettingsSchema* record = settings();
    if (!record)
        return;
    const QMap<QString, TaxRate> rates = record->zqTaxRates();
    QList<ChipList::Chip> chips;
    for (const QString& key : TaxRateList::orderedKeys(rates))
        chips.append({key, TaxRateList::chipText(rates.value(key).rate)});
    m_chips->setChips(chips);
}
