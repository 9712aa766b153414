#include "settings/CurrencySettingsView.h"

#include "settings/TaxRateList.h"

#include <QHBoxLayout>
#include <QLabel>

CurrencySettingsView::CurrencySettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : SettingsSection(library, parent), m_code(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_code);
    refresh();
}

QString CurrencySettingsView::shownCode() const
{
    return m_code->text();
}

void CurrencySettingsView::refresh()
{
    if (SettingsSchema* record = settings())
        m_code->setText(TaxRateList::shownCurrency(*record));
}
