#pragma once

#include "settings/SettingsSection.h"

#include <QList>

class QYTokenSettingsReadOnlyField;
class TemplateFieldEditor;

// The templates of exported file names, of the four corners of formatted PDF pages and of the
// transfer reason, each in a token field with its reset, below the palette of tokens they can hold.
class TemplatesSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit TemplatesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);

    QYTokenSettingsReadOnlyField* tokenTemplateField() const { return m_palette; }
    const QList<TemplateFieldEditor*>& editors() const { return m_editors; }
    void refresh() override;

private:
    QYTokenSettingsReadOnlyField* m_palette;
    QList<TemplateFieldEditor*> m_editors;
};
