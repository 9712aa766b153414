#include "app/MainWindowController.h"

#include "app/MainWindow.h"

#include "detail/DocumentDetailView.h"

#include "kit/WindowEditing.h"

#include "library/QYTabrinoLibrary.h"

#include <QApplication>
#include <QWidget>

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

void MainWindowController::setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library)
{
    m_controller.setLibrary(library);
    if (!library) {
        m_controller.setWindow(nullptr);
        if (m_window) {
            m_window->hide();
            m_window->deleteLater();
        }
        m_window = nullptr;
        return;
    }
    if (m_window)
        return;
    m_window = new MainWindow(library, m_actions, m_scriptsFolder);
    m_controller.setWindow(m_window);
    m_window->setAttribute(Qt::WA_QuitOnClose, true);
    m_window->show();
    if (m_finished)
        m_window->finishLoading();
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
