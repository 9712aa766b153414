#pragma once

#include "settings/SettingsSection.h"

class QLineEdit;
class QYTokenSettingsReadOnlyField;
class TemplateFieldEditor;

// The reference numbers: the counter, and the template a new reference is made from, with its
// palette of the two tokens a reference can hold (the counter and today's date). A counter text
// that is no whole number is not stored; the field shows it is wrong until corrected.
class ReferenceFoldersSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit ReferenceFoldersSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);

    QLineEdit* counterField() const { return m_counter; }
    QYTokenSettingsReadOnlyField* referenceSamples() const { return m_palette; }
    TemplateFieldEditor* templateEditor() const { return m_editor; }
    void refresh() override;

private:
    QLineEdit* m_counter;
    QYTokenSettingsReadOnlyField* m_palette;
    TemplateFieldEditor* m_editor;
};
