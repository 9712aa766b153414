#include "settings/TemplateFieldEditor.h"

#include "settings/QYTokenSettingsField.h"
#include "settings/SettingsSection.h"

#include "export/token/TemplateStorage.h"

#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QHBoxLayout>
#include <QToolButton>

TemplateFieldEditor::TemplateFieldEditor(SettingsSection& section, TemplateSettings::Template which, QWidget* parent)
    : QWidget(parent),
      m_section(section),
      m_which(std::move(which)),
      m_field(new QYTokenSettingsField(this)),
      m_reset(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field->setAccessibleName(lc(m_which.titleKey));
    m_field->setToolTip(lc(QStringLiteral("s.templateTooltip")));
    row->addWidget(m_field, 1);
    m_reset->setText(lc(QStringLiteral("s.templateReset")));
    m_reset->setToolTip(lc(QStringLiteral("s.templateResetTip")));
    m_reset->setAutoRaise(true);
    row->addWidget(m_reset, 0, Qt::AlignTop);
    connect(m_field, &QYTokenSettingsField::edited, this, [this](const QString& stored) {
        if (SettingsSchema* record = m_section.settings())
            record->setValue(m_which.attribute, stored);
    });
    connect(m_reset, &QToolButton::clicked, this, [this] { reset(); });
    refresh();
}

void TemplateFieldEditor::reset()
{
    if (SettingsSchema* record = m_section.settings()) {
        TemplateSettings::reset(*record, m_which);
        refresh();
    }
}

void TemplateFieldEditor::refresh()
{
    SettingsSchema* record = m_section.settings();
    if (!record)
        return;
    const QString stored = record->stringValue(m_which.attribute);
    // The same template written in another form (an older library's) is not redrawn while typed in.
    const auto decoded = zqTemplateUnserialize(stored);
    if (stored == m_field->storedText() || (decoded && zqTabrinoDataSerialize(*decoded) == m_field->storedText()))
        return;
    m_field->setStoredText(stored);
}
