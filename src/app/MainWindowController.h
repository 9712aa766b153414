#pragma once

#include "app/MainWindow.h"

#include "kit/QYWindowController.h"

#include <QPointer>

#include <memory>

class AppActions;
class LibrarySession;

// The window side of an open library: makes the library window when the session is attached and
// closes it when the session lets go.
class MainWindowController
{
public:
    MainWindowController(AppActions& actions, QString scriptsFolder)
        : m_actions(actions), m_scriptsFolder(std::move(scriptsFolder))
    {
    }
    ~MainWindowController();
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;

    // Makes and shows the window of the session's library (once).
    void attach(const std::shared_ptr<LibrarySession>& session);
    // Hides the window and lets it go.
    void detach();
    // Commits the edit in progress in the window; false when it could not be committed.
    bool forceEndEditing();
    // The detail lets go of its document while the records still live.
    void clearRepresentedObject();
    // The first read of the library has been applied: the loading overlay can go.
    void finishLoading();

    MainWindow* window() const { return m_window; }

private:
    AppActions& m_actions;
    QString m_scriptsFolder;
    QYWindowController m_controller; // owns the window
    QPointer<MainWindow> m_window;
    bool m_finished = false;
};
