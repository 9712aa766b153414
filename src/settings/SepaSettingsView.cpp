#include "settings/SepaSettingsView.h"

#include "settings/SettingsControls.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

SepaSettingsView::SepaSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : SettingsSection(library, parent)
{
    QFormLayout* form = SettingsControls::makeForm(this);
    auto* description = new QLabel(lc(QStringLiteral("s.banking.description")), this);
    description->setWordWrap(true);
    description->setForegroundRole(QPalette::PlaceholderText);
    QFont small = description->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    description->setFont(small);
    form->addRow(description);
    m_name = addField(attr::sSepaDebitorName, QStringLiteral("s.banking.namePlaceholder"));
    m_iban = addField(attr::sSepaDebitorIBAN, QStringLiteral("s.banking.ibanPlaceholder"));
    m_bic = addField(attr::sSepaDebitorBIC, QStringLiteral("s.banking.bicPlaceholder"));
    form->addRow(lc(QStringLiteral("s.banking.name")), m_name);
    form->addRow(lc(QStringLiteral("IBAN")), m_iban);
    form->addRow(lc(QStringLiteral("BIC")), m_bic);
    refresh();
}

QLineEdit* SepaSettingsView::addField(const QString& attribute, const QString& placeholderKey)
{
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(lc(placeholderKey));
    field->setClearButtonEnabled(true);
    // Every edit stores the whole text, as typed (the clear button's too).
    connect(field, &QLineEdit::textEdited, this, [this, attribute](const QString& text) {
        if (SettingsSchema* record = settings())
            record->setValue(attribute, text);
    });
    return field;
}

void SepaSettingsView::refresh()
{
    SettingsSchema* record = settings();
    if (!record)
        return;
    for (const auto& [field, key] :
         {std::pair{m_name, attr::sSepaDebitorName}, std::pair{m_iban, attr::sSepaDebitorIBAN},
          std::pair{m_bic, attr::sSepaDebitorBIC}}) {
        const QString stored = record->stringValue(key);
        if (field->text() != stored) {
            const QSignalBlocker blocker(field);
            field->setText(stored);
        }
    }
}
