#include "app/DesktopNotifications.h"

#include "app/AppIdentity.h"

#include "foundation/MuraLogger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::notify(const QString& title, const QString& body, const QString& actionLabel,
                                  const QVariantMap& userInfo)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QStringList actions{QStringLiteral("default"), actionLabel};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), AppIdentity::kApplicationId}};
    call << AppIdentity::kProductName << uint(0) << AppIdentity::kApplicationId << title << body << actions << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, userInfo](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            MuraLogger::warning(QStringLiteral("Notification not shown: ") + reply.error().message());
        else
            m_shown.insert(reply.value(), userInfo);
        w->deleteLater();
    });
}

void DesktopNotifications::removeAll()
{
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CloseNotification"));
        call << it.key();
        QDBusConnection::sessionBus().asyncCall(call);
    }
    m_shown.clear();
}

void DesktopNotifications::onActionInvoked(uint id, const QString& /*action*/)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return;
    const QVariantMap info = *it;
    if (m_handler)
        m_handler(info);
}

void DesktopNotifications::onClosed(uint id, uint /*reason*/)
{
    m_shown.remove(id);
}
