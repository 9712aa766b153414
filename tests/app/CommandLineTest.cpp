#include "app/CommandLine.h"
#include "app/WebLinks.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(parse({QStringLiteral("--no-such-option")}).error.isEmpty());
}

TEST(WebLinksTest, TheReferralGoesBeforeTheFragment)
{
    const QUrl help(QStringLiteral("https://papyrant.app/help?ref=papyrant#search"));
    const QUrl url = WebLinks::withReferral(help, QStringLiteral("3.1"), QStringLiteral("u42"));
    EXPECT_EQ(url.toString(),
              QStringLiteral("https://papyrant.app/help?ref=papyrant&ref=tabrino-3.1&appid=u42#search"));
    EXPECT_EQ(WebLinks::helpPage(QStringLiteral("import")).toString(),
              QStringLiteral("https://papyrant.app/help?ref=papyrant#import"));
}

} // namespace
