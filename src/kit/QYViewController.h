#pragma once

#include "kit/LibraryLink.h"
#include "kit/ViewController.h"

#include <memory>

// The base of the panes: each knows the library that was open when it was made, and that
// library's settings records. The library is taken once, in the constructor; a subclass's own
// constructor runs after it and is the place for the pane's set-up.
class QYViewController : public ViewController
{
    Q_OBJECT
public:
    explicit QYViewController(QObject* parent = nullptr);
    ~QYViewController() override;

    // The library, or nullptr when there was none or it has closed since.
    std::shared_ptr<QYTabrinoLibrary> library() const { return m_library.lock(); }
    // The library cannot be changed: logs the assertion and keeps it.
    void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library);
    LocalSchema* local() const;
    SettingsSchema* shared() const;

private:
    std::weak_ptr<QYTabrinoLibrary> m_library;
};
