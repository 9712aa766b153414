/*
 * Shows the delegate's or the stored menu, and otherwise leaves the event to QTreeView.
 */
#include "kit/QYOutlineView.h"

QYOutlineView::QYOutlineView(QWidget* parent) : QTreeView(parent)
{
}

void QYOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!runContextMenu(this, m_menuDelegate.get(), m_menu, event, false))
        QTreeView::contextMenuEvent(event);
}
