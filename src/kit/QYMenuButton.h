#pragma once

#include "kit/QYMenuBaseButton.h"

// A menu button of the library window: its menu does not offer the nearby devices' import.
class QYMenuButton : public QYMenuBaseButton
{
    Q_OBJECT
public:
    using QYMenuBaseButton::QYMenuBaseButton;

protected:
    void openMenu() override;
};

// A menu button whose menu offers the nearby devices' import while it is open.
class QYMenuContinuityButton : public QYMenuBaseButton
{
    Q_OBJECT
public:
    using QYMenuBaseButton::QYMenuBaseButton;

protected:
    void openMenu() override;
};
