#pragma once

#include "settings/SettingsSection.h"

class QYSettingsTrackedFolders;
class QYSources;

// This computer's observed folders of the library, below a short explanation. Each computer sees
// and edits only its own folders; the shared settings record plays no part in them.
class ObservedFoldersSettingsView : public SettingsSection
{
    Q_OBJECT
public:
    ObservedFoldersSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, std::weak_ptr<QYSources> sources,
                                QWidget* parent = nullptr);

    QYSettingsTrackedFolders* folders() const { return m_folders; }
    void refresh() override {}

private:
    QYSettingsTrackedFolders* m_folders;
};
