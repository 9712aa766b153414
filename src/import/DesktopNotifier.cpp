#include "import/DesktopNotifier.h"

#include "foundation/AppInfo.h"
#include "foundation/MuraLogger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void DesktopNotifier::deliver(const ImportNotificationContent& content)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        MuraLogger::warning(QStringLiteral("Failed to deliver notification: no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QString body = content.subtitle;
    if (!content.body.isEmpty())
        body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + content.body;
    QVariantMap hints;
    if (!content.imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), content.imagePath);
    if (!content.uid.isEmpty())
        hints.insert(QStringLiteral("x-papyrant-uid"), content.uid);
    // "default" is the action of a click on the notification: it shows the document.
    const QStringList actions =
        content.uid.isEmpty() ? QStringList() : QStringList{QStringLiteral("default"), QString()};
    call << zqAppName() << 0u << QString() << content.title << body << actions << hints << -1;
    const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
    if (answer.type() == QDBusMessage::ErrorMessage)
        MuraLogger::warning(QStringLiteral("Failed to deliver notification: ") + answer.errorName());
}
