#include "import/DesktopNotifier.h"

#include "foundation/AppInfo.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus) : m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void DesktopNotifier::deliver(const ImportNotificationContent& content)
{
    if (!m_bus.isConnected()) {
        MuraLogger::warning(QStringLiteral("Failed to deliver notification: no session bus"));
        if (!content.imagePath.isEmpty())
            QFile::remove(content.imagePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QString body = content.subtitle;
    if (!content.body.isEmpty())
        body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + content.body;
    QVariantMap hints;
    if (!content.imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), content.imagePath);
    // "default" is the action of a click on the notification: it shows the document.
    const QStringList actions = content.uid.isEmpty() ? QStringList() : QStringList{kDefaultAction, QString()};
    call << zqAppName() << 0u << QString() << content.title << body << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const Shown shown{content.uid, content.imagePath};
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, shown](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        if (reply.isError()) {
            MuraLogger::warning(QStringLiteral("Failed to deliver notification: ") + reply.error().name());
            if (!shown.imagePath.isEmpty())
                QFile::remove(shown.imagePath);
            return;
        }
        m_shown.insert(reply.value(), shown);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd() || action != kDefaultAction || it->uid.isEmpty())
        return;
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectDocumentByUID, it->uid);
}

void DesktopNotifier::onClosed(uint id, uint /*reason*/)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return;
    if (!it->imagePath.isEmpty())
        QFile::remove(it->imagePath);
    m_shown.erase(it);
}
