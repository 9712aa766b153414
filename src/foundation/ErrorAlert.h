#pragma once

#include "foundation/UserError.h"

#include <QString>

// Shows a user-visible error modally; the window layer implements it and registers it at start-up
// (ServiceSlot).
class ErrorAlertPresenter
{
public:
    virtual ~ErrorAlertPresenter() = default;
    // Returns when the user has dismissed the alert. Called on the main thread.
    virtual void showErrorAlert(const UserError& error) = 0;
};

// Shows `message` as the standard error alert (domain "com.borvane.error", code 1) and returns when
// it was dismissed. Must be called on the main thread. Without a presenter (headless runs, tools)
// the message is logged at error level.
void zqShowErrorAlert(const QString& message);
