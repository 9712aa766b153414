#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <optional>

// The program's own small crash-reporting client: breadcrumbs, events, a before-send hook and the
// flag whether the previous run crashed (a marker file that a clean exit removes). Events travel
// only when an address (DSN) is configured. Callable from any thread.
class CrashReportClient
{
public:
    enum class Level { Error, Warning, Info };

    struct Breadcrumb
    {
        Level level = Level::Info;
        QString category;
        QVariantMap data;
        QDateTime time;
    };

    struct Event
    {
        QString eventId;
        Level level = Level::Error;
        QString message; // empty: none
        QString release;
        QString environment;
        QString user;
        QVariantMap tags;
        QList<Breadcrumb> breadcrumbs;
    };

    // Returns the event to send, or nothing to drop it. May be called on any thread.
    using BeforeSend = std::function<std::optional<Event>(Event)>;
    // Delivers an event that passed the hook.
    using Transport = std::function<void(const Event&)>;

    struct Options
    {
        QString dsn;
        QString release;
        QString environment;
        BeforeSend beforeSend;
    };

    static constexpr int kMaxBreadcrumbs = 100;

    // `markerPath`: the file whose presence at start means the previous run ended abnormally.
    explicit CrashReportClient(QString markerPath);

    void start(Options options, Transport transport = {});
    bool isStarted() const;
    bool crashedLastRun() const { return m_crashedLastRun; }
    // Whether events can leave the machine at all.
    bool hasAddress() const;
    void setUser(const QString& userId);
    void setTags(const QVariantMap& tags);
    void addBreadcrumb(Level level, const QString& category, const QVariantMap& data);
    // The event goes through the hook and then the transport; returns its id.
    QString captureMessage(Level level, const QString& message);
    // Sends an event that was held back (for the user's consent); nothing without an address.
    void deliver(const Event& event);
    // The run ends normally: the marker goes.
    void markCleanExit();

    QList<Breadcrumb> breadcrumbs() const;
    QVariantMap tags() const;

    static QString levelName(Level level);

private:
    mutable std::mutex m_mutex;
    QString m_markerPath;
    bool m_crashedLastRun = false;
    bool m_started = false;
    Options m_options;
    Transport m_transport;
    QString m_user;
    QVariantMap m_tags;
    QList<Breadcrumb> m_breadcrumbs;
};
