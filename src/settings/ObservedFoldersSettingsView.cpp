#include "settings/ObservedFoldersSettingsView.h"

#include "settings/QYSettingsTrackedFolders.h"

#include "foundation/Localization.h"

#include <QLabel>
#include <QVBoxLayout>

ObservedFoldersSettingsView::ObservedFoldersSettingsView(const std::shared_ptr<QYTabrinoLibrary>& library,
                                                         std::weak_ptr<QYSources> sources, QWidget* parent)
    : SettingsSection(library, parent), m_folders(new QYSettingsTrackedFolders(library, std::move(sources), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* info = new QLabel(lc(QStringLiteral("s.observedFoldersInfo")), this);
    info->setWordWrap(true);
    column->addWidget(info);
    m_folders->setFixedHeight(200);
    column->addWidget(m_folders);
}
