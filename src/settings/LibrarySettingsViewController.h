#pragma once

#include "kit/QYViewController.h"

#include <memory>

class LibrarySettingsView;
class QYSources;

// Hosts the library settings page in the library window, in place of the document list. The page
// is built for the library that was open when the controller was made (or the one given, for a
// window whose library is known); without one, the view is empty.
class LibrarySettingsViewController : public QYViewController
{
    Q_OBJECT
public:
    explicit LibrarySettingsViewController(std::weak_ptr<QYSources> sources = {},
                                           std::weak_ptr<QYTabrinoLibrary> shown = {}, QObject* parent = nullptr);

    // The library of the page.
    std::shared_ptr<QYTabrinoLibrary> shownLibrary() const;

    // The page, or nullptr when there was no library.
    LibrarySettingsView* page();

protected:
    QWidget* loadView() override;

private:
    std::weak_ptr<QYSources> m_sources;
    std::weak_ptr<QYTabrinoLibrary> m_shown;
    bool m_shownGiven;
    LibrarySettingsView* m_page = nullptr;
};
