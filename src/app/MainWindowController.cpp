#include "app/MainWindowController.h"

#include "app/LibraryWindow.h"

#include "library/QYTabrinoLibrary.h"

#include <QApplication>
#include <QWidget>

MainWindowController::~MainWindowController()
{
    delete m_window.data();
}

void MainWindowController::setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library)
{
    if (!library) {
        if (m_window) {
            m_window->hide();
            m_window->deleteLater();
        }
        m_window = nullptr;
        return;
    }
    if (m_window)
        return;
    m_window = new LibraryWindow(library, m_actions);
    m_window->setAttribute(Qt::WA_QuitOnClose, true);
    m_window->show();
    if (m_finished)
        m_window->finishLoading();
}

bool MainWindowController::forceEndEditing()
{
    // The focused editor commits when it loses the focus; the focus goes back afterwards.
    QWidget* focused = QApplication::focusWidget();
    if (focused && m_window && m_window->isAncestorOf(focused)) {
        focused->clearFocus();
        focused->setFocus();
    }
    return true;
}

void MainWindowController::finishLoading()
{
    m_finished = true;
    if (m_window)
        m_window->finishLoading();
}
