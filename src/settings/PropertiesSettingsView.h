#pragma once

#include "settings/SettingsSection.h"

#include <QList>

class QCheckBox;

// The properties the library offers: nine switches, each one flag of the shared settings record,
// changed in place. Turning one off hides its pane and commands; the documents keep their values.
class PropertiesSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit PropertiesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);

    // The attributes in the order of the switches.
    static const QStringList& attributes();
    QCheckBox* toggle(int index) const { return m_toggles.value(index); }
    void refresh() override;

private:
    QList<QCheckBox*> m_toggles;
};
