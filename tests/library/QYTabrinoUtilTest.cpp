// The base of the library's service objects: the order of its observer hooks around every change
// of the library, and what it does when it is released with a library still attached.
#include "library/QYTabrinoUtil.h"
#include "library/QYTabrinoLibrary.h"

#include "support/LogCapture.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class Recording : public QYTabrinoUtil
{
public:
    explicit Recording(QStringList& calls) : m_calls(calls) {}
    ~Recording() override { detachOnDestruction(); }

private:
    void addObservers() override { m_calls << QStringLiteral("add"); }
    void removeObservers() override { m_calls << QStringLiteral("remove"); }
    QStringList& m_calls;
};

TEST(QYTabrinoUtilTest, TheHooksRunRemoveThenStoreThenAdd)
{
    const auto first = QYTabrinoLibrary::create();
    const auto second = QYTabrinoLibrary::create();
    struct Step
    {
        const char* what;
        std::shared_ptr<QYTabrinoLibrary> library;
        QStringList calls;
    };
    const Step steps[] = {
        {"nothing on nothing", nullptr, {}},
        {"attach", first, {QStringLiteral("add")}},
        {"the same again", first, {QStringLiteral("remove"), QStringLiteral("add")}},
        {"replace", second, {QStringLiteral("remove"), QStringLiteral("add")}},
        {"detach", nullptr, {QStringLiteral("remove")}},
        {"detach again", nullptr, {}},
    };
    QStringList calls;
    Recording util(calls);
    for (const Step& step : steps) {
        calls.clear();
        util.setLibrary(step.library);
        EXPECT_EQ(calls, step.calls) << step.what;
        EXPECT_EQ(util.library(), step.library) << step.what;
    }
}

TEST(QYTabrinoUtilTest, ALibraryThatGoesAwayLeavesWithoutTheHooks)
{
    QStringList calls;
    Recording util(calls);
    auto library = QYTabrinoLibrary::create();
    util.setLibrary(library);
    calls.clear();
    library.reset();
    EXPECT_EQ(util.library(), nullptr);
    util.setLibrary(nullptr);
    EXPECT_TRUE(calls.isEmpty());
}

TEST(QYTabrinoUtilTest, ReleasedWithItsLibraryAttachedItLogsOnceAndStillRemovesItsObservers)
{
    const auto library = QYTabrinoLibrary::create();
    QStringList calls;
    testsupport::LogCapture log;
    {
        Recording util(calls);
        util.setLibrary(library);
    }
    EXPECT_EQ(calls, (QStringList{QStringLiteral("add"), QStringLiteral("remove")}));
    EXPECT_EQ(log.count(QStringLiteral("An important assertion did fail")), 1);

    // Detached by its owner first, it logs nothing.
    calls.clear();
    {
        Recording util(calls);
        util.setLibrary(library);
        util.setLibrary(nullptr);
    }
    EXPECT_EQ(log.count(QStringLiteral("An important assertion did fail")), 1);
}

} // namespace
