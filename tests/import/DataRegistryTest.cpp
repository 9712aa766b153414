#include "import/script/DataRegistry.h"
#include "import/script/JavascriptApi.h"

#include "import/ScriptFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// The script reads lent bytes the way the e-invoice script does: chunks through the data object.
const QString kScript = QStringLiteral(R"JS(
function chunk(obj, offset, length) {
  const c = obj.getChunk(offset, length);
  return c === null ? { none: true } : { data: c.data, offset: c.offset, actualLength: c.actualLength, size: obj.size };
}
function cleanupTwice(obj) { obj.cleanup(); obj.cleanup(); return { after: obj.getChunk(0, 1) === null }; }
)JS");

class DataRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.write(QStringLiteral("dump01"), kScript);
        host = std::make_unique<JavascriptApi>(QStringLiteral("dump01"), QString(), folder.path());
    }
    scripttest::ScriptFolder folder;
    std::unique_ptr<JavascriptApi> host;
    testsupport::LogCapture log;
};

TEST_F(DataRegistryTest, ChunksAreClippedAndInvalidRequestsGiveNull)
{
    const QByteArray bytes("0123456789");
    struct Case
    {
        double offset;
        double length;
        const char* data; // nullptr: the answer is null
        int actualLength;
    };
    const Case cases[] = {
        {4, 100, "456789", 6},         {0, 10, "0123456789", 10}, {3, 0, "", 0},
        {0, 9.3e18, "0123456789", 10}, // offset + length beyond any integer
        {10, 1, nullptr, 0},           {-1, 5, nullptr, 0},       {0, -1, nullptr, 0},
    };
    const ScriptValue object = host->makeScriptObject(bytes, QStringLiteral("id-1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        log.clear();
        const auto answer = host->call(QStringLiteral("chunk"), {QVariant::fromValue(object), c.offset, c.length});
        ASSERT_TRUE(answer);
        if (!c.data) {
            EXPECT_TRUE(answer->value(QStringLiteral("none")).toBool());
            EXPECT_TRUE(log.contains(QStringLiteral("#js Invalid chunk request for 'id-1'"), MuraLog::Warning));
            continue;
        }
        EXPECT_EQ(QByteArray::fromBase64(answer->value(QStringLiteral("data")).toString().toLatin1()),
                  QByteArray(c.data));
        EXPECT_EQ(answer->value(QStringLiteral("offset")).toDouble(), c.offset);
        EXPECT_EQ(answer->value(QStringLiteral("actualLength")).toInt(), c.actualLength);
        EXPECT_EQ(answer->value(QStringLiteral("size")).toInt(), 10);
    }
    DataRegistry::shared().remove(QStringLiteral("id-1"));
}

TEST_F(DataRegistryTest, CleanupWithdrawsTheBytesAndStoringAgainReplacesThem)
{
    const ScriptValue object = host->makeScriptObject(QByteArray("abc"), QStringLiteral("id-2"));
    DataRegistry::shared().store(QByteArray("replaced"), QStringLiteral("id-2"));
    EXPECT_EQ(DataRegistry::shared().size(QStringLiteral("id-2")), 8);
    const auto answer = host->call(QStringLiteral("cleanupTwice"), {QVariant::fromValue(object)});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->value(QStringLiteral("after")).toBool());
    EXPECT_FALSE(DataRegistry::shared().size(QStringLiteral("id-2")));
}

} // namespace
