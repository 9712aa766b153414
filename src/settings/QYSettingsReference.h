#pragma once

#include "kit/QYViewController.h"

class QYTokenSettingsReadOnlyField;
class SettingsSection;
class TemplateFieldEditor;

// The reference template of the library settings: the palette of the two tokens a reference can
// hold (the counter and today's date) over the template's token field with its reset. It edits
// the shared settings of the library that was open when it was made.
class QYSettingsReference : public QYViewController
{
    Q_OBJECT
public:
    // The most height the controller's view takes in the section; less when its rows need less.
    static constexpr int kHeight = 101;

    explicit QYSettingsReference(SettingsSection& section, QObject* parent = nullptr);

    QYTokenSettingsReadOnlyField* referenceSamples();
    TemplateFieldEditor* templateEditor();
    // The help text of the template's controls.
    static QString tooltip();
    void refresh();

public slots:
    // The template becomes the counter alone; nothing without a library or settings record.
    void doReset();

protected:
    QWidget* loadView() override;

private:
    SettingsSection& m_section;
    QYTokenSettingsReadOnlyField* m_palette = nullptr;
    TemplateFieldEditor* m_editor = nullptr;
};
