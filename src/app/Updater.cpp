#include "app/Updater.h"

#include "app/MuraManager.h"

#include "foundation/AppInfo.h"
#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"

#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QTimer>
#include <QUrlQuery>

Updater::Updater(UserDefaults& defaults, Environment environment, FeedFetch fetch)
    : m_defaults(defaults), m_environment(std::move(environment)), m_fetch(std::move(fetch))
{
    MuraLogger::info(userAgent() + QStringLiteral(", isBeta = ")
                     + (isBeta() ? QStringLiteral("true") : QStringLiteral("false")));
    if (isBeta() && zqIsDebug())
        MuraLogger::info(QStringLiteral("Dynamic Debug mode activated!"));
    m_storedFeed = isBeta() ? updateBetaURL() : updateURL();
}

Updater& Updater::shared()
{
    static Updater instance(
        UserDefaults::standard(), currentEnvironment(),
        [](const QUrl& feed, const QString& agent, const Parameters& parameters, bool) {
            static QNetworkAccessManager* manager = new QNetworkAccessManager();
            QUrl url = feed;
            QUrlQuery query;
            for (const auto& [key, value] : parameters)
                query.addQueryItem(key, value);
            url.setQuery(query);
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::UserAgentHeader, agent);
            QNetworkReply* reply = manager->get(request);
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
                MuraLogger::info(QStringLiteral("#update feed answered ")
                                 + QString::number(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
                reply->deleteLater();
            });
        });
    return instance;
}

bool Updater::isBeta() const
{
    return m_environment.bundle.isBeta() || m_defaults.boolForKey(QStringLiteral("Beta"));
}

QString Updater::userAgent() const
{
    const BundleInfo& b = m_environment.bundle;
    return b.identifier + QLatin1Char('@') + b.shortVersion + QLatin1Char('+') + b.build;
}

QUrl Updater::updateURL() const
{
    return m_environment.host.isEmpty()
               ? QUrl()
               : QUrl(QStringLiteral("https://") + m_environment.host + QStringLiteral("/updater-macos2"));
}

QUrl Updater::updateBetaURL() const
{
    return m_environment.host.isEmpty()
               ? QUrl()
               : QUrl(QStringLiteral("https://") + m_environment.host + QStringLiteral("/updater-macos2-beta"));
}

QUrl Updater::feedURL() const
{
    if (isBeta() || (!m_storedFeed.isEmpty() && m_storedFeed == updateBetaURL()))
        return updateBetaURL();
    return m_storedFeed.isEmpty() ? updateURL() : m_storedFeed;
}

Updater::Parameters Updater::feedParameters() const
{
    const Environment& e = m_environment;
    Parameters list{
        {QStringLiteral("rn"), userAgent()},
        {QStringLiteral("os"), e.osVersion},
        {QStringLiteral("lang"), e.languages.isEmpty() ? QStringLiteral("en") : e.languages.first()},
        {QStringLiteral("locale"), e.localeName},
        {QStringLiteral("regio"), e.region.isEmpty() ? QStringLiteral("XX") : e.region},
        {QStringLiteral("model"), e.model},
        {QStringLiteral("version"), e.bundle.shortVersion.isEmpty() ? QStringLiteral("0.0") : e.bundle.shortVersion},
        {QStringLiteral("build"), e.bundle.build.isEmpty() ? QStringLiteral("0") : e.bundle.build},
    };
    const QString cid = m_defaults.stringForKey(QStringLiteral("cid"));
    if (!cid.isEmpty())
        list.append({QStringLiteral("cid"), cid});
    list.append({QStringLiteral("aid"), e.userId});
    return list;
}

void Updater::start()
{
    checkInBackground();
}

void Updater::checkInBackground()
{
    if (m_environment.host.isEmpty())
        return;
    m_fetch(feedURL(), userAgent(), feedParameters(), false);
}

void Updater::check(bool beta)
{
    m_storedFeed = beta || isBeta() ? updateBetaURL() : updateURL();
    MuraLogger::debug(QStringLiteral("check for updates: ")
                      + (feedURL().isEmpty() ? QStringLiteral("nil") : feedURL().toString()));
    if (m_environment.host.isEmpty())
        return;
    m_fetch(feedURL(), userAgent(), feedParameters(), true);
}

Updater::Environment Updater::currentEnvironment()
{
    Environment e;
    e.bundle = BundleInfo::main();
    e.host = UserDefaults::standard().stringForKey(QStringLiteral("UpdateHost"));
    e.osVersion = QSysInfo::kernelVersion().section(QLatin1Char('-'), 0, 0);
    e.languages = QLocale().uiLanguages();
    e.localeName = QLocale().name();
    e.region = QLocale::territoryToCode(QLocale().territory());
    QFile dmi(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    if (dmi.open(QIODevice::ReadOnly))
        e.model = QString::fromUtf8(dmi.readAll()).trimmed();
    e.userId = MuraManager::sharedManager().userID();
    return e;
}
