/*
 * Keeps a window and its controller pointing at each other and answers which library the window
 * works on. A new controller arrives through setWindowController, which moves the libraryChanged
 * connection over to it and announces the change; library() compares the controller's library with
 * the open one afresh at each call.
 */
#include "kit/QYWindow.h"

#include "kit/Localize.h"
#include "kit/QYWindowController.h"
#include "kit/WindowEditing.h"

#include "foundation/MuraLogger.h"

#include <QCloseEvent>
#include <QToolBar>

QYWindow::QYWindow(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
}

QYWindow::~QYWindow()
{
    // Only a controller that still names this window is told. Its setWindow(nullptr) calls back
    // into setWindowController, so this has to run while the object is still a QYWindow.
    if (QYWindowController* controller = windowController(); controller && controller->window() == this)
        controller->setWindow(nullptr);
}

QYWindowController* QYWindow::windowController() const
{
    return static_cast<QYWindowController*>(m_controller.data());
}

void QYWindow::setWindowController(QYWindowController* controller)
{
    if (controller == m_controller)
        return;
    // Otherwise the former controller's library changes would still be passed on.
    disconnect(m_libraryConnection);
    m_controller = controller;
    if (controller)
        m_libraryConnection = connect(controller, &QYWindowController::libraryChanged, this, &QYWindow::libraryChanged);
    emit libraryChanged();
}

std::shared_ptr<QYTabrinoLibrary> QYWindow::library() const
{
    QYWindowController* controller = windowController();
    const auto own = controller ? controller->library() : nullptr;
    const auto current = LibraryLink::current();
    // The answer is null only when no library is open.
    if (own && own == current)
        return own;
    MuraLogger::warning(
        QStringLiteral("Library %1 not found in %2. Instead %3")
            .arg(LibraryLink::description(own.get()),
                 m_controller ? QString::fromLatin1(m_controller->metaObject()->className()) : QStringLiteral("(null)"),
                 LibraryLink::description(current.get())));
    return current;
}

void QYWindow::awakeFromNib()
{
    setWindowTitle(localize(windowTitle()));
    for (QToolBar* toolBar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        localize(toolBar);
}

void QYWindow::doConfirmSheet()
{
    forceEndEditing(this);
    emit sheetEnded(0);
    hide();
}

void QYWindow::closeEvent(QCloseEvent* event)
{
    forceEndEditing(this);
    QMainWindow::closeEvent(event);
}
