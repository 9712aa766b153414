#pragma once

#include "settings/SettingsSection.h"

class QComboBox;

// The feature section: how many pages of a document the recognition of dates, amounts and other
// values reads (saved as soon as it is picked), and whether dates put the month before the day.
class FeaturesSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    explicit FeaturesSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);

    QComboBox* pages() const { return m_pages; }
    QComboBox* dateOrder() const { return m_dateOrder; }
    void refresh() override;

private:
    QComboBox* m_pages;
    QComboBox* m_dateOrder;
};
