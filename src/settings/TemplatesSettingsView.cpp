#include "settings/TemplatesSettingsView.h"

#include "settings/QYTokenSettingsField.h"
#include "settings/SettingsControls.h"
#include "settings/TemplateFieldEditor.h"
#include "settings/TemplateSettings.h"

#include "foundation/Localization.h"

#include <QFormLayout>
#include <QLabel>

TemplatesSettingsView::TemplatesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : SettingsSection(library, parent), m_palette(new QYTokenSettingsReadOnlyField(this))
{
    QFormLayout* form = SettingsControls::makeForm(this);
    auto* hint = new QLabel(lc(QStringLiteral("s.templateTooltip")), this);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(hint);
    m_palette->setElements(TemplateSettings::templateTokenPalette());
    form->addRow(lc(QStringLiteral("s.templateTokens")), m_palette);
    for (const TemplateSettings::Template& which : TemplateSettings::exportTemplates()) {
        auto* editor = new TemplateFieldEditor(*this, which, this);
        form->addRow(lc(which.titleKey), editor);
        m_editors.append(editor);
    }
}

void TemplatesSettingsView::refresh()
{
    for (TemplateFieldEditor* editor : std::as_const(m_editors))
        editor->refresh();
}
