#include "app/CommandLine.h"
#include "app/StartPlan.h"
#include "app/WebLinks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

CommandLine parse(const QStringList& arguments)
{
    return CommandLine::parse(QStringList{QStringLiteral("papyrant")} + arguments, QStringLiteral("/home/u"));
}

TEST(CommandLineTest, ItemsAndLibraries)
{
    const CommandLine line =
        parse({QStringLiteral("--library"), QStringLiteral("Books.papyrant"), QStringLiteral("scan.pdf"),
               QStringLiteral("tabrino://support?threadId=1"), QStringLiteral("/tmp/x.pdf")});
    ASSERT_TRUE(line.error.isEmpty());
    EXPECT_EQ(line.library, QStringLiteral("/home/u/Books.papyrant"));
    EXPECT_EQ(line.items, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/scan.pdf")),
                                       QUrl(QStringLiteral("tabrino://support?threadId=1")),
                                       QUrl::fromLocalFile(QStringLiteral("/tmp/x.pdf"))}));
    EXPECT_FALSE(line.hasCommand());
}

TEST(CommandLineTest, ScriptCommands)
{
    const CommandLine exported =
        parse({QStringLiteral("--export"), QStringLiteral("TagSchema"), QStringLiteral("--paid"),
               QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--format"),
               QStringLiteral("plist"), QStringLiteral("--file"), QStringLiteral("out.plist")});
    ASSERT_TRUE(exported.exportArguments);
    EXPECT_EQ(*exported.exportArguments, (QVariantMap{{QString(), QStringLiteral("TagSchema")},
                                                      {QStringLiteral("paid"), true},
                                                      {QStringLiteral("from"), QStringLiteral("2024-01-01")},
                                                      {QStringLiteral("format"), QStringLiteral("plist")},
                                                      {QStringLiteral("file"), QStringLiteral("/home/u/out.plist")}}));
    const CommandLine imported =
        parse({QStringLiteral("--import"), QStringLiteral("r.pdf"), QStringLiteral("--type"), QStringLiteral("path")});
    ASSERT_TRUE(imported.importArguments);
    EXPECT_EQ(imported.importArguments->value(QString()).toString(), QStringLiteral("/home/u/r.pdf"));

    EXPECT_FALSE(parse({QStringLiteral("--export"), QStringLiteral("--import"), QStringLiteral("x")}).error.isEmpty());
    // Only the two formats there are; JSON is also the default.
    EXPECT_EQ(parse({QStringLiteral("--export"), QStringLiteral("--format"), QStringLiteral("json")})
                  .exportArguments->value(QStringLiteral("format")),
              QStringLiteral("json"));
    EXPECT_FALSE(
        parse({QStringLiteral("--export"), QStringLiteral("--format"), QStringLiteral("yaml")}).error.isEmpty());
    // The records' date keys name their attributes.
    for (const auto& [key, attribute] : {std::pair{"dateAdded", "dateCreated"}, std::pair{"datePayment", "paymentDate"},
                                         std::pair{"paymentDate", "paymentDate"}, std::pair{"date", "date"}})
        EXPECT_EQ(parse({QStringLiteral("--export"), QStringLiteral("--date-type"), QString::fromLatin1(key)})
                      .exportArguments->value(QStringLiteral("dateType")),
                  QString::fromLatin1(attribute))
            << key;
    const CommandLine all = parse({QStringLiteral("--help-all")});
    EXPECT_TRUE(all.help);
    EXPECT_TRUE(all.helpText.contains(QStringLiteral("--export"))) << all.helpText.toStdString();
    EXPECT_FALSE(parse({QStringLiteral("--no-such-option")}).error.isEmpty());
    EXPECT_TRUE(parse({QStringLiteral("--version")}).helpText.contains(QCoreApplication::applicationVersion()));
}

// Only a start that shows a window may make its application on the desktop's platform (without a
// display that aborts the process); everything else runs on the offscreen platform or without an
// application for windows.
TEST(StartPlanTest, OnlyAWindowNeedsADisplay)
{
    using Kind = StartPlan::Kind;
    const StartPlan::Environment none{};
    const StartPlan::Environment x11{{}, "localhost:10.0", {}};
    const StartPlan::Environment wayland{{}, {}, "wayland-0"};
    const StartPlan::Environment chosen{"offscreen", {}, {}};
    struct Case
    {
        QStringList arguments;
        StartPlan::Environment environment;
        Kind kind;
        QByteArray platform;
        bool windowImpossible;
    } cases[] = {
        {{QStringLiteral("--help")}, none, Kind::printHelp, {}, false},
        {{QStringLiteral("--version")}, none, Kind::printHelp, {}, false},
        {{QStringLiteral("--help-all")}, none, Kind::printHelp, {}, false},
        {{QStringLiteral("--no-such-option")}, none, Kind::refuse, {}, false},
        {{QStringLiteral("--export")}, none, Kind::command, "offscreen", false},
        // a command shows no window, also where there is a display
        {{QStringLiteral("--export"), QStringLiteral("TagSchema")}, x11, Kind::command, "offscreen", false},
        {{QStringLiteral("--import"), QStringLiteral("a.pdf"), QStringLiteral("--type"), QStringLiteral("path")},
         wayland,
         Kind::command,
         "offscreen",
         false},
        {{}, x11, Kind::window, {}, false},
        {{QStringLiteral("a.pdf")}, wayland, Kind::window, {}, false},
        {{QStringLiteral("--library"), QStringLiteral("B.papyrant")}, chosen, Kind::window, {}, false},
        // no display: the files can only go to a running instance
        {{QStringLiteral("a.pdf")}, none, Kind::window, "offscreen", true},
        {{}, none, Kind::window, "offscreen", true},
    };
    for (const Case& c : cases) {
        const StartPlan plan = StartPlan::decide(parse(c.arguments), c.environment);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(plan.kind, c.kind) << name;
        EXPECT_EQ(plan.platform, c.platform) << name;
        EXPECT_EQ(plan.windowImpossible, c.windowImpossible) << name;
        EXPECT_EQ(plan.showsWindows(), c.kind == Kind::window && !c.windowImpossible) << name;
    }
    // A process without windows draws nothing with OpenGL, even where an X display is set.
    const QByteArray platformBefore = qgetenv("QT_QPA_PLATFORM");
    StartPlan::decide(parse({QStringLiteral("--export")}), x11).applyPlatform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    EXPECT_EQ(qgetenv("QT_QPA_OFFSCREEN_NO_GLX"), QByteArray("1"));
    qputenv("QT_QPA_PLATFORM", platformBefore);
    qunsetenv("QT_QPA_OFFSCREEN_NO_GLX");
}

TEST(WebLinksTest, TheReferralGoesBeforeTheFragment)
{
    const QUrl help(QStringLiteral("https://papyrant.app/help?ref=papyrant#search"));
    const QUrl url = WebLinks::withReferral(help, QStringLiteral("3.1"), QStringLiteral("u42"));
    EXPECT_EQ(url.toString(),
              QStringLiteral("https://papyrant.app/help?ref=papyrant&ref=tabrino-3.1&appid=u42#search"));
    EXPECT_EQ(WebLinks::helpPage(QStringLiteral("import")).toString(),
              QStringLiteral("https://papyrant.app/help?ref=papyrant#import"));
    // The application settings' link names the program itself as the referrer.
    EXPECT_EQ(WebLinks::settingsHelpPage().toString(), QStringLiteral("https://papyrant.app/help?ref=app#settings"));
}

} // namespace
