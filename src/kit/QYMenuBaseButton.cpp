/*
 * Opens the menu on the press and holds the button down until the menu closes.
 */
#include "kit/QYMenuBaseButton.h"

#include <QMenu>
#include <QMouseEvent>

QPoint QYMenuBaseButton::menuPosition() const
{
    return mapToGlobal(QPoint(0, height() + kMenuGap));
}

void QYMenuBaseButton::mousePressEvent(QMouseEvent* event)
{
    // Once the menu opens, the base class does not see the press, so QPushButton does not pop up
    // the menu itself.
    if (!isEnabled() || !menu() || event->button() != Qt::LeftButton)
        return QPushButton::mousePressEvent(event);
    openMenu();
}

void QYMenuBaseButton::openMenu()
{
    setDown(true);
    menu()->exec(menuPosition());
    setDown(false);
}

void QYMenuBaseButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || !menu())
        return QPushButton::mouseReleaseEvent(event);
    setDown(false);
}
