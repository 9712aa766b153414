#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>

// What the end of a batch tells the user.
struct ImportNotificationContent
{
    QString title;
    QString subtitle;
    QString body;
    QString uid;       // the document to show when the notification is clicked
    QString imagePath; // a thumbnail in the program's private folder, or empty
};

// Delivers desktop notifications. The program registers the desktop's notification service
// (DesktopNotifier); tests register their own.
class ImportNotifier
{
public:
    virtual ~ImportNotifier() = default;
    virtual void deliver(const ImportNotificationContent& content) = 0;
};

inline std::shared_ptr<ImportNotifier> importNotifier()
{
    return ServiceSlot<ImportNotifier>::get();
}
