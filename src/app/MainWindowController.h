#pragma once

#include "app/LibraryWindow.h"

#include "kit/QYWindowController.h"

#include "library/LibraryModules.h"

#include <QPointer>

#include <memory>

class AppActions;

// The window side of an open library: makes the library window when the library is attached and
// closes it when the library goes.
class MainWindowController : public LibraryWindowController
{
public:
    explicit MainWindowController(AppActions& actions) : m_actions(actions) {}
    ~MainWindowController() override;

    void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library) override;
    bool forceEndEditing() override;
    void clearRepresentedObject() override {}
    void finishLoading() override;

    LibraryWindow* window() const { return m_window; }

private:
    AppActions& m_actions;
    QYWindowController m_controller; // owns the window
    QPointer<LibraryWindow> m_window;
    bool m_finished = false;
};
