/*
 * A tree view that holds a weak reference to its menu delegate and a menu of its own, both read
 * when a context menu is asked for.
 */
#pragma once

#include "kit/QYMenuDelegate.h"

#include <QMenu>
#include <QPointer>
#include <QTreeView>

// The source tree's outline: its context menu comes from a delegate.
class QYOutlineView : public QTreeView
{
    Q_OBJECT
public:
    explicit QYOutlineView(QWidget* parent = nullptr);

    QYMenuDelegate* menuDelegate() const { return m_menuDelegate.get(); }
    void setMenuDelegate(QYMenuDelegate* delegate) { m_menuDelegate.set(delegate); }
    QMenu* menu() const { return m_menu; }
    void setMenu(QMenu* menu) { m_menu = menu; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MenuDelegateRef m_menuDelegate;
    // Not owned, and null once the menu is destroyed. A delegate's answer is stored here and
    // replaces what setMenu gave.
    QPointer<QMenu> m_menu;
};
