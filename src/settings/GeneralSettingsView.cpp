#include "settings/GeneralSettingsView.h"

#include "settings/CurrencySettingsView.h"
#include "settings/SettingsControls.h"
#include "settings/TaxRatesSettingsView.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QList<std::pair<QString, QVariant>> numbers(int last)
{
    QList<std::pair<QString, QVariant>> list;
    for (int n = 1; n <= last; ++n)
        list.append({QString::number(n), n});
    return list;
}

} // namespace

GeneralSettingsView::GeneralSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : SettingsSection(library, parent),
      m_currency(new CurrencySettingsView(library, this)),
      m_taxRates(new TaxRatesSettingsView(library, this)),
      m_paymentDate(new QCheckBox(lc(QStringLiteral("s.paymentDateSignificant")), this)),
      m_journal(SettingsControls::makeChoice({{lc(QStringLiteral("Month")), 1},
                                              {lc(QStringLiteral("Quarter")), 3},
                                              {lc(QStringLiteral("Trimester")), 4},
                                              {lc(QStringLiteral("Semester")), 6},
                                              {lc(QStringLiteral("s.journalPerWeek")), 52}},
                                             this)),
      m_day(SettingsControls::makeChoice(numbers(31), this)),
      m_month(SettingsControls::makeChoice(numbers(12), this))
{
    QFormLayout* form = SettingsControls::makeForm(this);
    form->addRow(lc(QStringLiteral("Currency")), m_currency);
    form->addRow(lc(QStringLiteral("s.taxRatesLabel")), m_taxRates);
    form->addRow(QString(), m_paymentDate);
    form->addRow(lc(QStringLiteral("s.journalLabel")), m_journal);
    auto* year = new QWidget(this);
    auto* yearRow = new QHBoxLayout(year);
    yearRow->setContentsMargins(0, 0, 0, 0);
    m_day->setAccessibleName(lc(QStringLiteral("s.financialYearDay")));
    m_month->setAccessibleName(lc(QStringLiteral("s.financialYearMonth")));
    yearRow->addWidget(new QLabel(lc(QStringLiteral("s.financialYearDay")), year));
    yearRow->addWidget(m_day);
    yearRow->addSpacing(8);
    yearRow->addWidget(new QLabel(lc(QStringLiteral("s.financialYearMonth")), year));
    yearRow->addWidget(m_month);
    yearRow->addStretch();
    form->addRow(lc(QStringLiteral("s.financialYearLabel")), year);

    connect(m_paymentDate, &QCheckBox::toggled, this, [this](bool on) {
        if (SettingsSchema* record = settings())
            record->setValue(attr::sPaymentDateSignificant, on);
    });
    connect(m_journal, &QComboBox::activated, this, [this](int index) {
        if (SettingsSchema* record = settings())
            record->setZqJournal(m_journal->itemData(index).toInt());
    });
    connect(m_day, &QComboBox::activated, this, [this](int index) {
        if (SettingsSchema* record = settings())
            record->setZqFinancialYearDay(m_day->itemData(index).toInt());
    });
    connect(m_month, &QComboBox::activated, this, [this](int index) {
        if (SettingsSchema* record = settings())
            record->setZqFinancialYearMonth(m_month->itemData(index).toInt());
    });
    refresh();
}

void GeneralSettingsView::refresh()
{
    SettingsSchema* record = library() ? settings() : nullptr;
    for (QWidget* row : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        row->setVisible(record != nullptr);
    if (!record)
        return;
    SettingsControls::showChecked(m_paymentDate, record->flagValue(attr::sPaymentDateSignificant).value_or(false));
    SettingsControls::showChoice(m_journal, record->zqJournal());
    SettingsControls::showChoice(m_day, record->zqFinancialYearDay());
    SettingsControls::showChoice(m_month, record->zqFinancialYearMonth());
}
