/*
 * Sets the window's continuity flag before the base class runs the menu. A window that is no
 * ContinuityHost is left alone and the menu still opens.
 */
#include "kit/QYMenuButton.h"

#include "kit/ContinuityHost.h"

namespace {

ContinuityHost* host(QWidget* button)
{
    return dynamic_cast<ContinuityHost*>(button->window());
}

} // namespace

void QYMenuButton::openMenu()
{
    if (ContinuityHost* window = host(this))
        window->setAllowContinuity(false);
    QYMenuBaseButton::openMenu();
}

void QYMenuContinuityButton::openMenu()
{
    ContinuityHost* window = host(this);
    if (window)
        window->setAllowContinuity(true);
    QYMenuBaseButton::openMenu();
    // The base call returns only when the menu has closed, so the flag is on just while it is
    // open.
    if (window)
        window->setAllowContinuity(false);
}
