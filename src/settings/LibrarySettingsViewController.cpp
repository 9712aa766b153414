#include "settings/LibrarySettingsViewController.h"

#include "settings/LibrarySettingsView.h"

#include "library/QYTabrinoLibrary.h"

LibrarySettingsViewController::LibrarySettingsViewController(std::weak_ptr<QYSources> sources,
                                                             std::weak_ptr<QYTabrinoLibrary> shown, QObject* parent)
    : QYViewController(parent),
      m_sources(std::move(sources)),
      m_shown(std::move(shown)),
      m_shownGiven(!m_shown.expired())
{
}

std::shared_ptr<QYTabrinoLibrary> LibrarySettingsViewController::shownLibrary() const
{
    return m_shownGiven ? m_shown.lock() : library();
}

QWidget* LibrarySettingsViewController::loadView()
{
    const auto shown = shownLibrary();
    if (!shown || !shown->moc())
        return QYViewController::loadView();
    m_page = new LibrarySettingsView(shown, m_sources);
    return m_page;
}

LibrarySettingsView* LibrarySettingsViewController::page()
{
    view();
    return m_page;
}
