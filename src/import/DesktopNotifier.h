#pragma once

#include "import/ImportNotifier.h"

// Notifications through the desktop's notification service (org.freedesktop.Notifications on the
// session bus). Without a session bus or service nothing is shown, and that is logged.
class DesktopNotifier : public ImportNotifier
{
public:
    void deliver(const ImportNotificationContent& content) override;
};
