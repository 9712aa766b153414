/*
 * Runs the creation of sample content against an echoing script, the built scripts and an empty
 * folder. The echo shows how the host orders its arguments, the built script shows that the
 * requested count is met, and the empty folder shows that a missing script ends in no answer and a
 * log line.
 */
#include "import/script/JavascriptFakeAPI.h"

#include "import/ScriptFixture.h"
#include "support/LogCapture.h"

namespace {

// The script's order differs from the C++ call: the language, given to the constructor, goes
// second and the currency last. Returning each argument under its parameter name makes a swap
// visible.
const QString kEcho = QStringLiteral(R"JS(
function hostSyncCreateFakeContent(count, lang, rates, currency) {
  return { count: count, lang: lang, rates: rates, currency: currency };
}
)JS");

TEST(FakeApi, ArgumentsReachTheScriptInOrder)
{
    scripttest::ScriptFolder folder;
    folder.write(QStringLiteral("dump03"), kEcho);
    JavascriptFakeAPI api(folder.path(), JavascriptApi::kDefaultTimeLimit, QStringLiteral("en"));
    const std::optional<QVariantMap> answer = api.createFakeContent(250, QStringLiteral("EUR"), {});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value(QStringLiteral("count")).toInt(), 250);
    EXPECT_EQ(answer->value(QStringLiteral("lang")).toString(), QStringLiteral("en"));
    EXPECT_EQ(answer->value(QStringLiteral("rates")).toList().size(), 0); // an empty set stays a list
    EXPECT_EQ(answer->value(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
}

TEST(FakeApi, TheBuiltScriptMakesALibrarysContent)
{
    JavascriptFakeAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR), JavascriptApi::kDefaultTimeLimit, QStringLiteral("de"));
    const std::optional<QVariantMap> answer = api.createFakeContent(250, QStringLiteral("EUR"), {7, 19});
    ASSERT_TRUE(answer);
    const QVariantList items = answer->value(QStringLiteral("items")).toList();
    const QVariantList pdf = answer->value(QStringLiteral("pdf")).toList();
    EXPECT_EQ(pdf.size(), 250);
    int docs = 0;
    // Items can be of several types, so only those of type doc are counted; each comparison adds 0
    // or 1.
    for (const QVariant& item : items)
        docs += item.toMap().value(QStringLiteral("_type")).toString() == u"doc";
    EXPECT_EQ(docs, 250);
}

TEST(FakeApi, MissingScriptGivesNothing)
{
    testsupport::LogCapture log;
    scripttest::ScriptFolder folder;
    JavascriptFakeAPI api(folder.path());
    // Nothing was written to the folder, so the lookup of dump03 must fail.
    EXPECT_FALSE(api.createFakeContent(250, QStringLiteral("EUR"), {19}));
    EXPECT_TRUE(log.contains(QStringLiteral("#js No script found for dump03")));
}

} // namespace
