#include "app/MuraManager.h"

#include "app/BundleInfo.h"
#include "app/FrameworkServices.h"

#include "foundation/JsonWriter.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLog.h"
#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThread>
#include <QUrlQuery>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

QString issueTracker()
{
    const QString configured = UserDefaults::standard().stringForKey(QStringLiteral("IssueTrackerURL"));
    return configured.isEmpty() ? QStringLiteral("https://github.com") : configured;
}

} // namespace

MuraManager::MuraManager(UserDefaults& defaults, QString markerPath)
    : m_defaults(defaults), m_client(std::move(markerPath))
{
}

MuraManager::~MuraManager()
{
    // The crash marker stays: only a clean exit removes it.
    if (m_logHandler)
        MuraLog::sharedObject().removeHandler(m_logHandler);
}

MuraManager& MuraManager::sharedManager()
{
    static MuraManager manager(UserDefaults::standard(),
                               FrameworkServices::privateApplicationSupportFolder() + QStringLiteral("/running"));
    return manager;
}

void MuraManager::configure(const QString& dsn, const QString& projectURL, const QVariantMap* tags)
{
    if (m_configured)
        return;
    m_configured = true;
    if (m_defaults.stringForKey(QStringLiteral("AppFirstLaunch")).isEmpty()) {
        m_defaults.setValue(QStringLiteral("AppFirstLaunch"), QDateTime::currentDateTime().toString(Qt::ISODate));
        m_defaults.synchronize();
    }
    m_projectURL = projectURL;
    const BundleInfo bundle = BundleInfo::main();
    MuraLogger::info(bundle.name + QStringLiteral(" app started"));
    MuraLogger::info(QStringLiteral("  Release:   ") + releaseID());
    MuraLogger::info(QStringLiteral("  ID:        ") + userID());
    MuraLogger::info(QStringLiteral("  Machine:   ") + systemMachine());
    MuraLogger::info(QStringLiteral("  OS:        ") + QSysInfo::prettyProductName());
    MuraLogger::info(QStringLiteral("  Memory:    ") + QString::number(systemPhysicalMemoryInGB())
                     + QStringLiteral(" GB"));
    MuraLogger::info(QStringLiteral("  CPUs:      ") + QString::number(QThread::idealThreadCount()));

    CrashReportClient::Options options;
    options.dsn = dsn;
    options.release = releaseID();
    options.environment = environmentID();
    options.beforeSend = [this](CrashReportClient::Event event) { return beforeSend(std::move(event)); };
    m_client.start(options, [dsn](const CrashReportClient::Event& event) { sendEvent(dsn, event); });
    m_client.setUser(userID());
    m_didCrashLastTime = m_client.crashedLastRun();
    if (m_didCrashLastTime)
        MuraLogger::info(QStringLiteral("Did crash last time"));
    m_logHandler = MuraLog::sharedObject().addHandler(
        [this](const MuraLog::Entry& entry) { handleLogEntry(entry.level, entry.file, entry.line, entry.message); });
    if (tags)
        m_client.setTags(*tags);
    MuraLogger::info(QStringLiteral("Crash reporting set up")
                     + (dsn.isEmpty() ? QStringLiteral(" (no address: nothing is sent)") : QString()));
}

// The event as JSON to the configured address (main thread).
void MuraManager::sendEvent(const QString& address, const CrashReportClient::Event& event)
{
    MuraLogger::info(QStringLiteral("Will send bug report with eventId=") + event.eventId);
    QVariantList crumbs;
    for (const auto& crumb : event.breadcrumbs)
        crumbs << QVariantMap{{QStringLiteral("level"), CrashReportClient::levelName(crumb.level)},
                              {QStringLiteral("category"), crumb.category},
                              {QStringLiteral("data"), crumb.data},
                              {QStringLiteral("timestamp"), crumb.time.toString(Qt::ISODateWithMs)}};
    const QVariantMap body{{QStringLiteral("event_id"), event.eventId},
                           {QStringLiteral("level"), CrashReportClient::levelName(event.level)},
                           {QStringLiteral("message"), event.message},
                           {QStringLiteral("release"), event.release},
                           {QStringLiteral("environment"), event.environment},
                           {QStringLiteral("user"), QVariantMap{{QStringLiteral("id"), event.user}}},
                           {QStringLiteral("tags"), event.tags},
                           {QStringLiteral("breadcrumbs"), crumbs}};
    static QNetworkAccessManager* network = new QNetworkAccessManager();
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network->post(request, jsonData(body));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        if (reply->error() != QNetworkReply::NoError)
            MuraLogger::warning(QStringLiteral("Bug report not sent: ") + reply->errorString());
        reply->deleteLater();
    });
}

QString MuraManager::userID()
{
    std::lock_guard lock(m_mutex);
    if (!m_userID.isEmpty())
        return m_userID;
    m_userID = m_defaults.stringForKey(QStringLiteral("AppUserID"));
    if (m_userID.isEmpty()) {
        m_userID = FrameworkServices::uidShort();
        m_defaults.setValue(QStringLiteral("AppUserID"), m_userID);
        m_defaults.synchronize();
    }
    return m_userID;
}

QString MuraManager::releaseID() const
{
    const BundleInfo bundle = BundleInfo::main();
    return bundle.identifier + QLatin1Char('@') + bundle.shortVersion + QLatin1Char('+') + bundle.build;
}

void MuraManager::handleLogEntry(int level, const QString& file, int line, const QString& message)
{
    // Runs under the logger's lock: nothing here may log. The event itself is made later.
    std::optional<CrashReportClient::Level> crumb;
    if (level == MuraLog::Error)
        crumb = CrashReportClient::Level::Error;
    else if (level == MuraLog::Warning)
        crumb = CrashReportClient::Level::Warning;
    else if (level == MuraLog::Info)
        crumb = CrashReportClient::Level::Info;
    if (!crumb)
        return;
    m_client.addBreadcrumb(*crumb, QStringLiteral("log"),
                           {{QStringLiteral("message"), message},
                            {QStringLiteral("file"), QStringLiteral("<%1:%2>").arg(file).arg(line)}});
    if (level == MuraLog::Error)
        zqRunOnMainAsync([this, message] { m_client.captureMessage(CrashReportClient::Level::Error, message); });
}

QString MuraManager::reportText(const CrashReportClient::Event& event) const
{
    if (!event.message.isEmpty())
        return event.message;
    if (m_didCrashLastTime)
        return lc(QStringLiteral("%@ crashed in the previous run"))
            .replace(QStringLiteral("%@"), BundleInfo::main().name);
    return lc(QStringLiteral("An error occured"));
}

bool MuraManager::firstOffer(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (m_seenProblems.contains(text))
        return false;
    m_seenProblems.insert(text);
    return true;
}

QString MuraManager::consentMessage(const QString& report, bool beta)
{
    return lc(beta ? QStringLiteral("support.infoBetaError") : QStringLiteral("support.infoError")) + report.left(255);
}

std::optional<CrashReportClient::Event> MuraManager::beforeSend(CrashReportClient::Event event)
{
    const QString text = reportText(event);
    if (!firstOffer(text)) {
        MuraLogger::info(QStringLiteral("Do not send, already seen"));
        return std::nullopt;
    }
    // Nothing would leave the machine: the user is not asked.
    if (!m_client.hasAddress())
        return std::nullopt;
    if (!m_consent) {
        MuraLogger::info(QStringLiteral("Will NOT send bug report with eventId=") + event.eventId);
        return std::nullopt;
    }
    // Held until the user has answered; the caller never waits for the question.
    zqRunOnMainAsync([this, event, text] {
        m_consent(consentMessage(text, BundleInfo::main().isBeta()), [this, event](bool send, bool comment) {
            if (!send) {
                MuraLogger::info(QStringLiteral("Will NOT send bug report with eventId=") + event.eventId);
                return;
            }
            m_client.deliver(event);
            if (comment && m_openSupport)
                zqRunOnMainAsync(m_openSupport);
        });
    });
    return std::nullopt;
}

QString MuraManager::systemMachine()
{
    utsname name{};
    if (uname(&name) != 0) {
        MuraLogger::error(QStringLiteral("System Info Error: uname failed"));
        return {};
    }
    return QString::fromUtf8(name.machine);
}

qint64 MuraManager::systemPhysicalMemoryInGB()
{
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return -1;
    return static_cast<qint64>(info.totalram) * info.mem_unit / 1073741824;
}

QVariantMap& MuraManager::enrichHelpdeckInfo(QVariantMap& info)
{
    if (!m_projectURL.isEmpty())
        info.insert(QStringLiteral("App CrashReporter User URL"),
                    m_projectURL + QStringLiteral("&query=user%3Aid%3A") + userID());
    info.insert(QStringLiteral("App User UID"), userID());
    info.insert(QStringLiteral("Hardware Memory"), QString::number(systemPhysicalMemoryInGB()) + QStringLiteral(" GB"));
    return info;
}

void MuraManager::setGithubName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_githubName = name;
}

QString MuraManager::githubName() const
{
    std::lock_guard lock(m_mutex);
    return m_githubName;
}

std::optional<QUrl> MuraManager::urlBugReport() const
{
    const QString project = githubName();
    if (project.isEmpty()) {
        MuraLogger::error(QStringLiteral("GitHub project name not set, cannot create bug report URL"));
        return std::nullopt;
    }
    return issueURL(project, QStringLiteral("bug_report"),
                    QStringLiteral("Please describe how the error can be reproduced:\n\n\nApp Version Info:\n"));
}

QUrl MuraManager::urlFeatureRequest() const
{
    const QString project = githubName().isEmpty() ? QStringLiteral("quenby") : githubName();
    return issueURL(project, QStringLiteral("feature_request"),
                    QStringLiteral("Please explain your idea to make the app better:\n\n\nApp Version Info:\n"));
}

// A new issue of the project at the tracker, its body naming the release (never the installation's
// id: the page is public).
QUrl MuraManager::issueURL(const QString& project, const QString& label, const QString& bodyStart) const
{
    QUrl url(issueTracker() + QStringLiteral("/quenby/") + project + QStringLiteral("/issues/new"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("labels"), environmentID() + QLatin1Char(',') + label);
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(bodyStart + releaseID())));
    url.setQuery(query);
    return url;
}

void MuraManager::markCleanExit()
{
    if (m_logHandler) {
        MuraLog::sharedObject().removeHandler(m_logHandler);
        m_logHandler = 0;
    }
    m_client.markCleanExit();
}
