#pragma once

#include "app/MainWindow.h"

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
    MainWindowController(AppActions& actions, QString scriptsFolder)
        : m_actions(actions), m_scriptsFolder(std::move(scriptsFolder))
    {
    }
    ~MainWindowController() override;

    void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library) override;
    bool forceEndEditing() override;
    // The detail lets go of its document while the records still live.
    void clearRepresentedObject() override;
    void finishLoading() override;

    MainWindow* window() const { return m_window; }

private:
    AppActions& m_actions;
    QString m_scriptsFolder;
    QYWindowController m_controller; // owns the window
    QPointer<MainWindow> m_window;
    bool m_finished = false;
};
