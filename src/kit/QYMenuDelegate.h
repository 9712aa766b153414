#pragma once

#include <QPointer>

#include <optional>

class QContextMenuEvent;
class QMenu;
class QWidget;

// The owner of a view that supplies its context menu and hears when the menu has closed. Both
// are optional: the default answers "not answered" and ignores the close.
class QYMenuDelegate
{
public:
    virtual ~QYMenuDelegate() = default;
    // The context menu for `view` and `event`; nothing when the delegate does not supply menus,
    // a null menu to show none.
    virtual std::optional<QMenu*> menuForView(QWidget* view, QContextMenuEvent* event);
    virtual void didCloseMenu(QMenu* menu, QContextMenuEvent* event);
};

// A weak reference to a menu delegate: one that is also a QObject is dropped when it is
// destroyed; any other one must outlive the view it serves.
class MenuDelegateRef
{
public:
    void set(QYMenuDelegate* delegate);
    QYMenuDelegate* get() const;

private:
    QYMenuDelegate* m_delegate = nullptr;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
};
