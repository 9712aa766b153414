/*
 * Fetches a view's context menu from its delegate, runs it and reports the close.
 */
#include "kit/QYMenuDelegate.h"

#include <QContextMenuEvent>
#include <QObject>

std::optional<QMenu*> QYMenuDelegate::menuForView(QWidget*, QContextMenuEvent*)
{
    return std::nullopt;
}

void QYMenuDelegate::didCloseMenu(QMenu*, QContextMenuEvent*)
{
}

void MenuDelegateRef::set(QYMenuDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_guard = object;
    // A null guard alone could mean "destroyed" or "never a QObject"; this flag tells the two
    // apart for get().
    m_guarded = object != nullptr;
}

QYMenuDelegate* MenuDelegateRef::get() const
{
    if (m_guarded && !m_guard)
        return nullptr;
    return m_delegate;
}

bool runContextMenu(QWidget* view, QYMenuDelegate* delegate, QPointer<QMenu>& menu, QContextMenuEvent* event,
                    bool tellClosed)
{
    // No answer keeps the caller's `menu`; an answered null clears it, and then nothing is shown.
    if (delegate)
        if (const auto answer = delegate->menuForView(view, event))
            menu = *answer;
    if (!menu)
        return false;
    // exec runs an event loop in which the caller's `menu` may change or the shown one be deleted,
    // hence a separate guarded copy.
    QPointer<QMenu> shown = menu;
    shown->exec(event->globalPos());
    if (tellClosed && delegate && shown)
        delegate->didCloseMenu(shown, event);
    return true;
}
