#include "kit/ExtensionView.h"

#include "kit/Localize.h"
#include "kit/ViewController.h"
#include "kit/ViewGeometry.h"
#include "kit/ViewTree.h"

ExtensionView::ExtensionView(QWidget* parent) : QWidget(parent)
{
}

ExtensionView::~ExtensionView()
{
    releaseContainerView();
}

void ExtensionView::setContainerViewController(ViewController* controller)
{
    m_containerViewController = controller;
    if (controller)
        host(controller->view());
}

void ExtensionView::setContainerView(QWidget* view)
{
    if (view != m_containerView) {
        releaseContainerView();
        m_containerView = view;
        if (view)
            setHeldElsewhere(view, true);
    }
    if (view)
        host(view);
}

void ExtensionView::releaseContainerView()
{
    QWidget* old = m_containerView;
    m_containerView = nullptr;
    if (!old)
        return;
    setHeldElsewhere(old, false);
    // Shown here, it goes with the next content swap or with the container; taken out, only the
    // container held it.
    if (old->parentWidget() != this)
        delete old;
}

void ExtensionView::host(QWidget* view)
{
    // The window grows or shrinks by what the container lacks, so that the container (the
    // window's content) gets the view's size; resizing keeps the window's top-left corner.
    if (QWidget* win = window(); win != this) {
        const QSize change = view->size() - size();
        win->resize(win->size() + change);
        resize(view->size());
    }
    removeAllSubviews(this);
    localize(view);
    fillWithView(this, view);
}
