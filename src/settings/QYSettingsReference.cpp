#include "settings/QYSettingsReference.h"

#include "settings/QYTokenSettingsField.h"
#include "settings/SettingsControls.h"
#include "settings/TemplateFieldEditor.h"
#include "settings/TemplateSettings.h"

#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QFormLayout>
#include <QWidget>

QYSettingsReference::QYSettingsReference(SettingsSection& section, QObject* parent)
    : QYViewController(parent), m_section(section)
{
}

QWidget* QYSettingsReference::loadView()
{
    auto* view = new QWidget;
    QFormLayout* form = SettingsControls::makeForm(view);
    form->setContentsMargins(0, 0, 0, 0);
    m_palette = new QYTokenSettingsReadOnlyField(view);
    // The palette's tokens, titled when the list is built.
    m_palette->setElements(TemplateSettings::referenceTokenPalette());
    m_palette->setToolTip(tooltip());
    form->addRow(lc(QStringLiteral("s.templateTokens")), m_palette);
    m_editor = new TemplateFieldEditor(m_section, TemplateSettings::referenceTemplate(), view);
    form->addRow(lc(QStringLiteral("s.templateReference")), m_editor);
    view->setMaximumHeight(kHeight);
    return view;
}

QYTokenSettingsReadOnlyField* QYSettingsReference::referenceSamples()
{
    view();
    return m_palette;
}

TemplateFieldEditor* QYSettingsReference::templateEditor()
{
    view();
    return m_editor;
}

QString QYSettingsReference::tooltip()
{
    return lc(QStringLiteral("s.templateTooltip"));
}

void QYSettingsReference::refresh()
{
    if (m_editor)
        m_editor->refresh();
}

void QYSettingsReference::doReset()
{
    if (!library() || !shared())
        return;
    templateEditor()->reset();
}
