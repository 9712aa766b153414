#pragma once

#include "settings/SettingsSection.h"

class QLineEdit;
class QYSettingsReference;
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
    QYSettingsReference* referenceController() const { return m_reference; }
    QYTokenSettingsReadOnlyField* referenceSamples() const;
    TemplateFieldEditor* templateEditor() const;
    void refresh() override;

private:
    QLineEdit* m_counter;
    QYSettingsReference* m_reference;
};
