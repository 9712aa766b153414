#include "app/ApplicationBus.h"
#include "app/BusRequests.h"

#include <gtest/gtest.h>

namespace {

class Recording : public BusRequests
{
public:
    bool activate() override
    {
        calls << QStringLiteral("activate");
        return true;
    }
    bool open(const QList<QUrl>& urls) override
    {
        for (const QUrl& url : urls)
            calls << QStringLiteral("open ") + url.toString();
        return true;
    }
    bool activateAction(const QString& name, const QVariantList&) override
    {
        calls << QStringLiteral("action ") + name;
        return name == QLatin1String("quit");
    }
    void importCommand(const QVariantMap& arguments, Answer answer) override
    {
        calls << QStringLiteral("import ") + arguments.value(QStringLiteral("type")).toString();
        answer(ScriptCommandResult::success(QStringLiteral("ok")));
    }
    ScriptCommandResult exportCommand(const QVariantMap& arguments) override
    {
        calls << QStringLiteral("export ") + arguments.value(QString()).toString();
        return ScriptCommandResult::failure(QStringLiteral("no"));
    }
    QString commandLibraryPath() override { return QStringLiteral("/l/Books.papyrant"); }
    QStringList calls;
};

TEST(ApplicationBusTest, OnlyCallsOfThisUserAreServed)
{
    EXPECT_TRUE(ApplicationBus::sameUser(1000u, 1000));
    EXPECT_FALSE(ApplicationBus::sameUser(1001u, 1000));
    EXPECT_FALSE(ApplicationBus::sameUser(0u, 1000)); // not even the administrator's
    EXPECT_FALSE(ApplicationBus::sameUser(std::nullopt, 1000));
}

// What the adaptors hand on: items that are no URI are dropped, the rest arrives as it came.
TEST(ApplicationBusTest, TheInterfacesHandOnTheirArguments)
{
    Recording requests;
    ApplicationBus bus(requests);
    auto* application = bus.findChild<ApplicationAdaptor*>();
    auto* scripting = bus.findChild<ScriptingAdaptor*>();
    ASSERT_TRUE(application && scripting);
    application->Open(
        {QStringLiteral("file:///tmp/a.pdf"), QStringLiteral("not a uri"), QStringLiteral("tabrino://support")}, {});
    application->Activate({});
    application->ActivateAction(QStringLiteral("quit"), {}, {});
    EXPECT_EQ(scripting->Import(QStringLiteral("x"), QStringLiteral("json")), QStringLiteral("ok"));
    scripting->Export(QStringLiteral("TagSchema"), {{QString(), QStringLiteral("ignored")}});
    EXPECT_EQ(requests.calls,
              (QStringList{QStringLiteral("open file:///tmp/a.pdf"), QStringLiteral("open tabrino://support"),
                           QStringLiteral("activate"), QStringLiteral("action quit"), QStringLiteral("import json"),
                           QStringLiteral("export TagSchema")}));
}

} // namespace
