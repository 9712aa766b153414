/*
 * Creates the library window for a session and takes it down again, remembering in m_finished that
 * loading is done, so that attach() and finishLoading() may come in either order.
 */
#include "app/MainWindowController.h"

#include "app/LibrarySession.h"
#include "app/MainWindow.h"

#include "detail/DocumentDetailView.h"

#include "kit/WindowEditing.h"

#include "library/QYTabrinoLibrary.h"

#include <QApplication>
#include <QWidget>

// The controller drops its pointer before the window is deleted. After detach() the pointer is
// null, and deleting null does nothing.
MainWindowController::~MainWindowController()
{
    m_controller.setWindow(nullptr);
    delete m_window.data();
}

void MainWindowController::clearRepresentedObject()
{
    if (m_window && m_window->detailView())
        m_window->detailView()->setRecord(nullptr);
}

void MainWindowController::attach(const std::shared_ptr<LibrarySession>& session)
{
    if (m_window || !session)
        return;
    m_controller.setLibrary(session->library());
    m_window = new MainWindow(session, m_actions, m_scriptsFolder);
    m_controller.setWindow(m_window);
    m_window->setAttribute(Qt::WA_QuitOnClose, true);
    m_window->show();
    if (m_finished)
        m_window->finishLoading();
}

void MainWindowController::detach()
{
    m_controller.setLibrary(nullptr);
    m_controller.setWindow(nullptr);
    if (m_window) {
        m_window->letGoOfLibrary();
        m_window->hide();
        // Deleted from the event loop, since detach() may be running inside one of the window's
        // own handlers.
        m_window->deleteLater();
    }
    m_window = nullptr;
}

bool MainWindowController::forceEndEditing()
{
    if (m_window)
        ::forceEndEditing(m_window.data());
    return true;
}

void MainWindowController::finishLoading()
{
    m_finished = true;
    if (m_window)
        m_window->finishLoading();
}
