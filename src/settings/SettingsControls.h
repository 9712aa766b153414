#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QWidget;

// Small helpers for the controls of settings sections: fixed choices bound by value, checkboxes
// shown without sending their signals.
namespace SettingsControls {

// A pop-up of choices, each a title and the value it stores.
QComboBox* makeChoice(const QList<std::pair<QString, QVariant>>& choices, QWidget* parent);
// Shows the choice whose value equals `value`; none when no choice has it.
void showChoice(QComboBox* choice, const QVariant& value);
void showChecked(QCheckBox* box, bool checked);
// A form laid out as the desktop's settings pages are: labels right-aligned beside their controls.
QFormLayout* makeForm(QWidget* parent);

} // namespace SettingsControls
