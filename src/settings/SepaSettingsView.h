#pragma once

#include "settings/SettingsSection.h"

class QLineEdit;

// The account the library's owner pays from: the debtor's name, IBAN and BIC of credit
// transfers, stored exactly as typed (an emptied field stores the empty text).
class SepaSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit SepaSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* ibanField() const { return m_iban; }
    QLineEdit* bicField() const { return m_bic; }
    void refresh() override;

private:
    QLineEdit* addField(const QString& attribute, const QString& placeholderKey);

    QLineEdit* m_name;
    QLineEdit* m_iban;
    QLineEdit* m_bic;
};
