#pragma once

#include <QMenu>
#include <QPointer>

#include <optional>

class QContextMenuEvent;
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

// The context menu of `view` for `event`: the delegate's answer, when it gives one, replaces
// `menu`; then `menu` is shown, when there is one, and afterwards the delegate is told it closed
// when `tellClosed`. False when there was no menu to show.
bool runContextMenu(QWidget* view, QYMenuDelegate* delegate, QPointer<QMenu>& menu, QContextMenuEvent* event,
                    bool tellClosed);
