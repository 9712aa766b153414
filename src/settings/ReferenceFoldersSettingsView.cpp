#include "settings/ReferenceFoldersSettingsView.h"

#include "settings/FieldValidity.h"
#include "settings/QYSettingsReference.h"
#include "settings/QYTokenSettingsField.h"
#include "settings/ReferenceCounter.h"
#include "settings/SettingsControls.h"
#include "settings/TemplateFieldEditor.h"
#include "settings/TemplateSettings.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QFormLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>

#include <algorithm>

ReferenceFoldersSettingsView::ReferenceFoldersSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library,
                                                           QWidget* parent)
    : SettingsSection(library, parent),
      m_counter(new QLineEdit(this)),
      m_reference(new QYSettingsReference(*this, this))
{
    QFormLayout* form = SettingsControls::makeForm(this);
    m_counter->setMaximumWidth(160);
    m_counter->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(lc(QStringLiteral("s.referenceCountLabel")), m_counter);
    form->addRow(m_reference->view());
    // The controller's rows have a form of their own: its labels line up with the counter's.
    auto* inner = qobject_cast<QFormLayout*>(m_reference->view()->layout());
    QList<QWidget*> labels{form->labelForField(m_counter)};
    if (inner)
        for (int row = 0; row < inner->rowCount(); ++row)
            labels << inner->itemAt(row, QFormLayout::LabelRole)->widget();
    int width = 0;
    for (QWidget* label : labels)
        if (label)
            width = std::max(width, label->sizeHint().width());
    for (QWidget* label : labels)
        if (auto* text = qobject_cast<QLabel*>(label)) {
            text->setMinimumWidth(width);
            text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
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
    m_reference->refresh();
}

QYTokenSettingsReadOnlyField* ReferenceFoldersSettingsView::referenceSamples() const
{
    return m_reference->referenceSamples();
}

TemplateFieldEditor* ReferenceFoldersSettingsView::templateEditor() const
{
    return m_reference->templateEditor();
}
