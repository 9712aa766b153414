#pragma once

#include "import/ImportNotifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

// Notifications through the desktop's notification service (org.freedesktop.Notifications on the
// session bus, or the bus it is given). Delivering never waits for the service; without a bus or
// service nothing is shown, and that is logged. A click on a notification of a document posts
// NOTIFICATION_shouldSelectDocumentByUID with its uid, and the window shows the document. The
// thumbnail file of a notification is removed once the service has closed it. Main thread.
class DesktopNotifier : public QObject, public ImportNotifier
{
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus());

    void deliver(const ImportNotificationContent& content) override;

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    struct Shown
    {
        QString uid;
        QString imagePath;
    };
    QDBusConnection m_bus;
    QHash<uint, Shown> m_shown;
};
