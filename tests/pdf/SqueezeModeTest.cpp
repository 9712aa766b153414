#include "pdf/SmartPDFSqueezeMode.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Each test starts and ends with the built-in list.
class SqueezeModeTest : public ::testing::Test
{
protected:
    void SetUp() override { setSqueezeModes(generateDefaultSqueezeModes()); }
    void TearDown() override { setSqueezeModes(generateDefaultSqueezeModes()); }
};

TEST_F(SqueezeModeTest, BuiltInModesAreFoundByTheirExactId)
{
    const auto modes = squeezeModes();
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0]->id, QStringLiteral("strong"));
    EXPECT_EQ(modes[1]->id, QStringLiteral("medium"));
    EXPECT_EQ(modes[2]->id, QStringLiteral("low"));
    EXPECT_EQ(modes[2]->title, QStringLiteral("Low Compression"));

    const auto medium = getSqueezeMode(QStringLiteral("medium"));
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->dpi, 144);
    EXPECT_EQ(medium->quality, 50);
    EXPECT_FALSE(getSqueezeMode(QStringLiteral("Medium")));
    EXPECT_FALSE(getSqueezeMode(QStringLiteral("fax")));
    EXPECT_EQ(SmartPDFSqueezeMode::presets().size(), 3u);
}

TEST_F(SqueezeModeTest, StoredFormHoldsExactlyTheSixKeys)
{
    const nlohmann::json tree = nlohmann::json::parse(getSqueezeMode(QStringLiteral("strong"))->toJson().toStdString());
    EXPECT_EQ(tree, nlohmann::json::parse(R"({"id":"strong","title":"Strong Compression","dpi":72,"quality":25,
                                              "colors":"colors","method":"best"})"));
    const auto back = SmartPDFSqueezeMode::fromJson(getSqueezeMode(QStringLiteral("low"))->toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->dpi, 300);
    EXPECT_EQ((*back)->colors, SmartPDFSqueezeColors::colors);
}

TEST_F(SqueezeModeTest, ModesWithTheSameIdAreEqualWhateverTheirSettings)
{
    using C = SmartPDFSqueezeColors;
    using M = SmartPDFSqueezeMethod;
    const SmartPDFSqueezeMode a(300, 75, C::colors, M::best, QStringLiteral("low"), QStringLiteral("A"));
    const SmartPDFSqueezeMode b(200, 10, C::graytones, M::original, QStringLiteral("low"), QStringLiteral("B"));
    const SmartPDFSqueezeMode c(300, 75, C::colors, M::best, QStringLiteral("high"), QStringLiteral("A"));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
}

TEST_F(SqueezeModeTest, StoredDefinitionsReplaceTheListOrLeaveItWhole)
{
    struct Case
    {
        const char* json;
        bool replaces;
        std::size_t count; // modes afterwards
    };
    const Case cases[] = {
        {R"([{"id":"fax","title":"Fax","dpi":100,"quality":30,"colors":"blackAndWhite","method":"original"}])", true,
         1},
        {R"([])", true, 0},
        // A missing key, an unknown raw text, a number where a text belongs, no array, no JSON.
        {R"([{"id":"fax","title":"Fax","dpi":100,"quality":30,"colors":"blackAndWhite"}])", false, 3},
        {R"([{"id":"fax","title":"Fax","dpi":100,"quality":30,"colors":"sepia","method":"best"}])", false, 3},
        {R"([{"id":7,"title":"Fax","dpi":100,"quality":30,"colors":"colors","method":"best"}])", false, 3},
        {R"({"id":"fax"})", false, 3},
        {"not json", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        setSqueezeModes(generateDefaultSqueezeModes());
        testsupport::LogCapture log;
        EXPECT_EQ(applySqueezeModeDefinitions(QByteArray(c.json)), c.replaces);
        EXPECT_EQ(squeezeModes().size(), c.count);
        EXPECT_EQ(log.contains(QStringLiteral("Squeeze mode read error: ")), !c.replaces);
    }
    setSqueezeModes(generateDefaultSqueezeModes());
    ASSERT_TRUE(applySqueezeModeDefinitions(
        R"([{"id":"fax","title":"Fax","dpi":100,"quality":30,"colors":"blackAndWhite","method":"original"}])"));
    EXPECT_FALSE(getSqueezeMode(QStringLiteral("strong")));
    const auto fax = getSqueezeMode(QStringLiteral("fax"));
    ASSERT_TRUE(fax);
    EXPECT_EQ(fax->method, SmartPDFSqueezeMethod::original);
}

TEST_F(SqueezeModeTest, AListRoundTripsThroughItsStoredForm)
{
    const auto back = SmartPDFSqueezeMode::listFromJson(SmartPDFSqueezeMode::listToJson(squeezeModes()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[1]->id, QStringLiteral("medium"));
    EXPECT_EQ((*back)[1]->quality, 50);
}

} // namespace
