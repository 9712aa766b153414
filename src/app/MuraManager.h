#pragma once

#include "app/CrashReportClient.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <mutex>

class UserDefaults;

// Crash reporting and the installation's identity: starts the client, makes the release id and
// the user id, knows whether the last run crashed, decides before each report whether it is
// offered (once per text and run) and asks the user before anything leaves the machine. The
// logger's thread is never made to wait: the question is asked later on the main thread.
class MuraManager
{
public:
    // Asks the user whether to send a report; `answer` gets true for yes and whether the support
    // form should open. Main thread.
    using ConsentAsker =
        std::function<void(const QString& message, std::function<void(bool send, bool comment)> answer)>;

    MuraManager(UserDefaults& defaults, QString markerPath);
    ~MuraManager();
    MuraManager(const MuraManager&) = delete;
    MuraManager& operator=(const MuraManager&) = delete;

    static MuraManager& sharedManager();

    // Start-up: first-launch date, the client, the log handler, the tags (nullptr: none).
    void configure(const QString& dsn, const QString& projectURL, const QVariantMap* tags);

    QString userID();
    QString releaseID() const;
    static QString environmentID() { return QStringLiteral("linux"); }
    bool didCrashLastTime() const { return m_didCrashLastTime; }
    QString projectURLString() const { return m_projectURL; }
    CrashReportClient& client() { return m_client; }

    void setConsentAsker(ConsentAsker asker) { m_consent = std::move(asker); }
    // Called when the user asked to add a comment after agreeing.
    void setSupportFormOpener(std::function<void()> opener) { m_openSupport = std::move(opener); }

    // The before-send decision (any thread; the text check and insert are one step).
    std::optional<CrashReportClient::Event> beforeSend(CrashReportClient::Event event);
    // The text an event is offered with.
    QString reportText(const CrashReportClient::Event& event) const;
    // True the first time a text is seen in this run.
    bool firstOffer(const QString& text);
    // The alert's text: at most the first 255 characters of the report.
    static QString consentMessage(const QString& report, bool beta);

    // --- The log sink ---
    void handleLogEntry(int level, const QString& file, int line, const QString& message);

    // --- System facts ---
    static QString systemMachine();
    static qint64 systemPhysicalMemoryInGB();

    // --- Support ---
    QVariantMap& enrichHelpdeckInfo(QVariantMap& info);
    void setGithubName(const QString& name);
    QString githubName() const;
    std::optional<QUrl> urlBugReport() const;
    QUrl urlFeatureRequest() const;

    // The program ends normally: the crash marker goes and the log sink is removed.
    void markCleanExit();

private:
    static void sendEvent(const QString& address, const CrashReportClient::Event& event);
    QUrl issueURL(const QString& project, const QString& label, const QString& bodyStart) const;

    UserDefaults& m_defaults;
    CrashReportClient m_client;
    mutable std::mutex m_mutex;
    QString m_userID;
    QString m_projectURL;
    QString m_githubName;
    QSet<QString> m_seenProblems;
    bool m_didCrashLastTime = false;
    bool m_configured = false;
    int m_logHandler = 0;
    ConsentAsker m_consent;
    std::function<void()> m_openSupport;
};
