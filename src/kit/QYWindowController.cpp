/*
 * Ties a controller to the one window it owns and to a library it holds weakly.
 */
#include "kit/QYWindowController.h"

#include "kit/QYWindow.h"

QYWindowController::QYWindowController(QObject* parent) : QObject(parent)
{
}

QYWindowController::~QYWindowController()
{
    delete m_window.data();
}

QYWindow* QYWindowController::window() const
{
    return static_cast<QYWindow*>(m_window.data());
}

void QYWindowController::setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library)
{
    m_library = library;
    emit libraryChanged();
}

void QYWindowController::setWindow(QYWindow* window)
{
    QYWindow* old = this->window();
    if (window == old)
        return;
    // Stored before either window is told, so window() already gives the new one in their
    // callbacks. The replaced window is detached, not deleted.
    m_window = window;
    if (old && old->windowController() == this)
        old->setWindowController(nullptr);
    if (window)
        window->setWindowController(this);
}
