#pragma once

#include "settings/TemplateSettings.h"

#include <QWidget>

class QToolButton;
class QYTokenSettingsField;
class SettingsSection;

// One template of the shared settings record in a token field, with a button that restores the
// template a new library starts with. Edits are written into the record as they are made.
class TemplateFieldEditor : public QWidget
{
    Q_OBJECT
public:
    TemplateFieldEditor(SettingsSection& section, TemplateSettings::Template which, QWidget* parent = nullptr);

    QYTokenSettingsField* field() const { return m_field; }
    QToolButton* resetButton() const { return m_reset; }
    const TemplateSettings::Template& which() const { return m_which; }
    void reset();
    // Shows the record's template unless the field already holds it.
    void refresh();

private:
    SettingsSection& m_section;
    TemplateSettings::Template m_which;
    QYTokenSettingsField* m_field;
    QToolButton* m_reset;
};
