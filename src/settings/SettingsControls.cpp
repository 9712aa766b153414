#include "settings/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

namespace SettingsControls {

QComboBox* makeChoice(const QList<std::pair<QString, QVariant>>& choices, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const auto& [title, value] : choices)
        box->addItem(title, value);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

void showChoice(QComboBox* choice, const QVariant& value)
{
    const QSignalBlocker blocker(choice);
    choice->setCurrentIndex(choice->findData(value));
}

void showChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

QFormLayout* makeForm(QWidget* parent)
{
    auto* form = new QFormLayout(parent);
    form->setContentsMargins(16, 12, 16, 12);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return form;
}

} // namespace SettingsControls
