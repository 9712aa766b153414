#pragma once

#include "settings/SettingsSection.h"

class QLabel;

// The library's currency, shown, not edited: it is chosen when the library is made.
class CurrencySettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit CurrencySettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);
    QString shownCode() const;
    void refresh() override;

private:
    QLabel* m_code;
};
