#pragma once

#include "app/BundleInfo.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class UserDefaults;

// How the program learns of new versions. On this system updates come with the package manager,
// so the program only asks its feed when a feed host is configured (the setting "UpdateHost");
// without one nothing is sent anywhere.
class Updater
{
public:
    using Parameters = QList<QPair<QString, QString>>; // key, value in order

    // Fetches the feed; the default one asks the network, tests record.
    using FeedFetch = std::function<void(const QUrl& feed, const QString& userAgent, const Parameters& parameters,
                                         bool userInitiated)>;

    struct Environment
    {
        BundleInfo bundle;
        QString host;          // empty: no checks
        QString osVersion;     // "major.minor.patch"
        QStringList languages; // preferred, first first
        QString localeName;    // "de_DE"
        QString region;        // "DE", empty when none
        QString model;         // hardware model name
        QString userId;        // the installation's id
    };

    Updater(UserDefaults& defaults, Environment environment, FeedFetch fetch);

    // The one instance of the program, made on first use.
    static Updater& shared();

    bool isBeta() const;
    QString userAgent() const;
    QUrl updateURL() const;
    QUrl updateBetaURL() const;
    // The feed the next check reads: sticky on the beta feed once it was chosen.
    QUrl feedURL() const;
    void setFeedURL(const QUrl& url) { m_storedFeed = url; }
    int checkIntervalSeconds() const { return isBeta() ? 60 : 240; }
    Parameters feedParameters() const;

    // The first check after start; nothing without a host.
    void start();
    void check(bool beta);
    void zqCheckForUpdates() { check(false); }
    void zqCheckForBetaUpdates() { check(true); }
    void checkInBackground();

    static Environment currentEnvironment();

private:
    UserDefaults& m_defaults;
    Environment m_environment;
    FeedFetch m_fetch;
    QUrl m_storedFeed;
};
