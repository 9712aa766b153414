#pragma once

#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>

// Notifications through the desktop's notification service (org.freedesktop.Notifications on the
// session bus). A click on a notification reports the user information it was sent with.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifications(QObject* parent = nullptr);

    void setActivationHandler(std::function<void(const QVariantMap& userInfo)> handler)
    {
        m_handler = std::move(handler);
    }
    void notify(const QString& title, const QString& body, const QString& actionLabel, const QVariantMap& userInfo);
    // Closes every notification this run has shown.
    void removeAll();

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QHash<uint, QVariantMap> m_shown;
    std::function<void(const QVariantMap&)> m_handler;
};
