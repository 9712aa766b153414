#include "settings/ReferenceFoldersSettingsView.h"

#include "settings/FieldValidity.h"
#include "settings/QYTokenSettingsField.h"
#include "settings/ReferenceCounter.h"
#include "settings/SettingsControls.h"
#include "settings/TemplateFieldEditor.h"
#include "settings/TemplateSettings.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QFormLayout>
#include <QLineEdit>

ReferenceFoldersSettingsView::ReferenceFoldersSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library,
                                                           QWidget* parent)
    : SettingsSection(library, parent),
      m_counter(new QLineEdit(this)),
      m_palette(new QYTokenSettingsReadOnlyField(this)),
      m_editor(new TemplateFieldEditor(*this, TemplateSettings::referenceTemplate(), this))
{
    QFormLayout* form = SettingsControls::makeForm(this);
    m_counter->setMaximumWidth(160);
    m_counter->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(lc(QStringLiteral("s.referenceCountLabel")), m_counter);
    m_palette->setElements(TemplateSettings::referenceTokenPalette());
    m_palette->setToolTip(lc(QStringLiteral("s.templateTooltip")));
    form->addRow(lc(QStringLiteral("s.templateTokens")), m_palette);
    form->addRow(lc(QStringLiteral("s.templateReference")), m_editor);
    connect(m_counter, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto counter = ReferenceCounter::parse(text);
        FieldValidity::show(m_counter, counter.has_value(), lc(QStringLiteral("s.referenceCountInvalid")));
        SettingsSchema* record = settings();
        if (counter && record)
            record->setValue(attr::sReferenceCounter, *counter);
    });
    refresh();
}

void ReferenceFoldersSettingsView::refresh()
{
    SettingsSchema* record = settings();
    if (!record)
        return;
    if (!FieldValidity::isShownInvalid(m_counter)) {
        const QString text = ReferenceCounter::text(record->integerValue(attr::sReferenceCounter));
        if (ReferenceCounter::parse(m_counter->text()) != record->integerValue(attr::sReferenceCounter))
            m_counter->setText(text);
    }
    m_editor->refresh();
}
