/*
 * Collects the context of a run (user, tags, recent breadcrumbs) under one mutex and copies it
 * into each captured event. The event then passes the hook and, if an address is configured, the
 * transport. A marker file written at start and removed on a clean exit tells the next run how
 * this one ended.
 */
#include "app/CrashReportClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

CrashReportClient::CrashReportClient(QString markerPath) : m_markerPath(std::move(markerPath))
{
}

void CrashReportClient::start(Options options, Transport transport)
{
    std::lock_guard lock(m_mutex);
    // A second call changes nothing: the first options stay, and the marker just written is not
    // taken for a crash.
    if (m_started)
        return;
    m_started = true;
    m_options = std::move(options);
    m_transport = std::move(transport);
    // Must be read before the marker is written below, or every run would seem to follow a crash.
    m_crashedLastRun = QFile::exists(m_markerPath);
    QDir().mkpath(QFileInfo(m_markerPath).absolutePath());
    QFile marker(m_markerPath);
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8());
}

bool CrashReportClient::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

bool CrashReportClient::hasAddress() const
{
    std::lock_guard lock(m_mutex);
    return !m_options.dsn.isEmpty();
}

void CrashReportClient::setUser(const QString& userId)
{
    std::lock_guard lock(m_mutex);
    m_user = userId;
}

void CrashReportClient::setTags(const QVariantMap& tags)
{
    std::lock_guard lock(m_mutex);
    m_tags = tags;
}

QVariantMap CrashReportClient::tags() const
{
    std::lock_guard lock(m_mutex);
    return m_tags;
}

void CrashReportClient::addBreadcrumb(Level level, const QString& category, const QVariantMap& data)
{
    std::lock_guard lock(m_mutex);
    m_breadcrumbs.append({level, category, data, QDateTime::currentDateTimeUtc()});
    // Adding the 101st breadcrumb drops the oldest, so the latest 100 remain.
    while (m_breadcrumbs.size() > kMaxBreadcrumbs)
        m_breadcrumbs.removeFirst();
}

QList<CrashReportClient::Breadcrumb> CrashReportClient::breadcrumbs() const
{
    std::lock_guard lock(m_mutex);
    return m_breadcrumbs;
}

QString CrashReportClient::captureMessage(Level level, const QString& message)
{
    Event event;
    BeforeSend hook;
    Transport transport;
    {
        // Everything is copied under the lock, but hook and transport run after it is released.
        // The mutex is not recursive, so a hook that adds a breadcrumb would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        event.eventId = QUuid::createUuid().toString(QUuid::Id128);
        event.level = level;
        event.message = message;
        event.release = m_options.release;
        event.environment = m_options.environment;
        event.user = m_user;
        event.tags = m_tags;
        event.breadcrumbs = m_breadcrumbs;
        hook = m_options.beforeSend;
        transport = m_options.dsn.isEmpty() ? Transport() : m_transport;
    }
    // Copied first, because the event is moved away on the next line.
    const QString id = event.eventId;
    // The hook runs even without an address. The id is returned even if the hook drops the event.
    std::optional<Event> passed = hook ? hook(std::move(event)) : std::optional<Event>(std::move(event));
    if (passed && transport)
        transport(*passed);
    return id;
}

void CrashReportClient::deliver(const Event& event)
{
    // The hook is not run here, so an event it held back is not held back again.
    Transport transport;
    {
        std::lock_guard lock(m_mutex);
        transport = m_options.dsn.isEmpty() ? Transport() : m_transport;
    }
    if (transport)
        transport(event);
}

void CrashReportClient::markCleanExit()
{
    std::lock_guard lock(m_mutex);
    QFile::remove(m_markerPath);
}

QString CrashReportClient::levelName(Level level)
{
    switch (level) {
    case Level::Error: return QStringLiteral("error");
    case Level::Warning: return QStringLiteral("warning");
    case Level::Info: return QStringLiteral("info");
    }
    return {};
}
