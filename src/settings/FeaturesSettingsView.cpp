#include "settings/FeaturesSettingsView.h"

#include "settings/SettingsControls.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QComboBox>
#include <QFormLayout>

FeaturesSettingsView::FeaturesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : SettingsSection(library, parent),
      m_pages(SettingsControls::makeChoice({{QStringLiteral("1"), 1},
                                            {QStringLiteral("2"), 2},
                                            {QStringLiteral("3"), 3},
                                            {QStringLiteral("4"), 4},
                                            {QStringLiteral("5"), 5}},
                                           this)),
      m_dateOrder(SettingsControls::makeChoice({{lc(QStringLiteral("s.featureDateFormatMDYOption")), true},
                                                {lc(QStringLiteral("s.featureDateFormatDMYOption")), false}},
                                               this))
{
    QFormLayout* form = SettingsControls::makeForm(this);
    form->addRow(lc(QStringLiteral("s.featurePagesLabel")), m_pages);
    form->addRow(lc(QStringLiteral("s.featureDateFormatMDYLabel")), m_dateOrder);
    connect(m_pages, &QComboBox::activated, this, [this](int index) {
        if (SettingsSchema* record = settings())
            record->setZqFeaturePages(m_pages->itemData(index).toInt());
    });
    connect(m_dateOrder, &QComboBox::activated, this, [this](int index) {
        if (SettingsSchema* record = settings())
            record->setValue(attr::sFeatureDateFormatMDY, m_dateOrder->itemData(index).toBool());
    });
    refresh();
}

void FeaturesSettingsView::refresh()
{
    SettingsSchema* record = settings();
    if (!record)
        return;
    SettingsControls::showChoice(m_pages, record->zqFeaturePages());
    SettingsControls::showChoice(m_dateOrder, record->flagValue(attr::sFeatureDateFormatMDY).value_or(false));
}
