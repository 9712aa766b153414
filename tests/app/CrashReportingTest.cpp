#include "app/MuraManager.h"

#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"

#include "support/MainLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class CrashReportingTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (manager)
            manager->markCleanExit();
    }
    // An address on this machine where nothing listens: no test sends anything out.
    MuraManager& make(const QString& dsn = QStringLiteral("http://127.0.0.1:9/report"))
    {
        manager = std::make_unique<MuraManager>(defaults, marker());
        manager->configure(dsn, QStringLiteral("https://reports.example/issues/?project=7"), nullptr);
        manager->setConsentAsker([this](const QString& message, std::function<void(bool, bool)> answer) {
            asked << message;
            answer(send, false);
        });
        return *manager;
    }
    QString marker() const { return folder.filePath(QStringLiteral("running")); }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<MuraManager> manager;
    QStringList asked;
    bool send = true;
};

TEST_F(CrashReportingTest, LogLinesBecomeBreadcrumbsAndErrorsReports)
{
    MuraManager& m = make();
    const int before = int(m.client().breadcrumbs().size());
    MuraLogger::verbose(QStringLiteral("verbose line"));
    MuraLogger::debug(QStringLiteral("debug line"));
    MuraLogger::info(QStringLiteral("info line"));
    MuraLogger::warning(QStringLiteral("warning line"));
    const auto crumbs = m.client().breadcrumbs().mid(before);
    ASSERT_EQ(crumbs.size(), 2);
    EXPECT_EQ(crumbs.at(0).level, CrashReportClient::Level::Info);
    EXPECT_EQ(crumbs.at(1).level, CrashReportClient::Level::Warning);
    EXPECT_EQ(crumbs.at(1).category, QStringLiteral("log"));
    EXPECT_EQ(crumbs.at(1).data.value(QStringLiteral("message")).toString(), QStringLiteral("warning line"));
    EXPECT_TRUE(asked.isEmpty());

    // The logging thread never waits for the question: it is asked later on the main thread.
    std::thread([] { MuraLogger::error(QStringLiteral("disk on fire")); }).join();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !asked.isEmpty(); }));
    EXPECT_TRUE(asked.first().endsWith(QStringLiteral("disk on fire")));

    // The same text again in this run is not offered a second time.
    MuraLogger::error(QStringLiteral("disk on fire"));
    testsupport::pumpFor(50);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(CrashReportingTest, WithoutAnAddressNothingIsOfferedOrSent)
{
    make(QString());
    MuraLogger::error(QStringLiteral("quiet failure"));
    testsupport::pumpFor(50);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CrashReportingTest, OneTextIsOfferedOnceEvenFromManyThreads)
{
    MuraManager& m = make();
    std::atomic<int> firsts{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (m.firstOffer(QStringLiteral("same")))
                ++firsts;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(firsts.load(), 1);
}

TEST_F(CrashReportingTest, ReportTextsAndTheAlertsCut)
{
    MuraManager& m = make();
    CrashReportClient::Event event;
    EXPECT_EQ(m.reportText(event), QStringLiteral("An error occured"));
    event.message = QString(300, QLatin1Char('x'));
    EXPECT_EQ(MuraManager::consentMessage(m.reportText(event), false).count(QLatin1Char('x')), 255);
}

TEST_F(CrashReportingTest, AnUncleanEndIsNoticedAtTheNextStart)
{
    make();
    EXPECT_FALSE(manager->didCrashLastTime());
    const QString user = manager->userID();
    manager.reset(); // ends without markCleanExit: the marker stays

    make();
    EXPECT_TRUE(manager->didCrashLastTime());
    EXPECT_EQ(manager->userID(), user);
    CrashReportClient::Event event;
    EXPECT_EQ(
        manager->reportText(event),
        QStringLiteral("%@ crashed in the previous run").replace(QStringLiteral("%@"), QStringLiteral("Papyrant")));
    manager->markCleanExit();
    EXPECT_FALSE(QFile::exists(marker()));

    defaults.removeObject(QStringLiteral("AppUserID"));
    make();
    EXPECT_FALSE(manager->didCrashLastTime());
    EXPECT_NE(manager->userID(), user);
}

TEST_F(CrashReportingTest, IssuePagesNameTheReleaseButNotTheInstallation)
{
    MuraManager& m = make();
    EXPECT_FALSE(m.urlBugReport());
    EXPECT_TRUE(m.urlFeatureRequest().path().startsWith(QStringLiteral("/quenby/quenby/issues/new")));
    m.setGithubName(QStringLiteral("tabrino-api"));
    const QUrl bug = *m.urlBugReport();
    EXPECT_EQ(bug.path(), QStringLiteral("/quenby/tabrino-api/issues/new"));
    EXPECT_TRUE(bug.query(QUrl::FullyDecoded).contains(QStringLiteral("linux,bug_report")));
    EXPECT_FALSE(bug.toString().contains(m.userID()));
}

} // namespace
