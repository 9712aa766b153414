#include "sync/SyncJsonChangeSet.h"

#include "foundation/JsonWriter.h"

#include <gtest/gtest.h>

namespace {

std::optional<QByteArray> json(const char* text)
{
    if (!text)
        return std::nullopt;
    return QByteArray(text);
}

} // namespace

TEST(SyncJsonChangeSet, GivesOnlyTheMembersThatDiffer)
{
    struct Case
    {
        const char* oldData;
        const char* newData;
        const char* expected; // nullptr: nothing
    };
    const Case cases[] = {
        {R"({"a":true})", R"({"a":true,"b":true})", R"({"b":true})"},
        {R"({"a":true,"b":true})", R"({"a":true})", R"({"b":null})"},
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", nullptr},
        {R"({"x":1})", R"({"x":1.0})", nullptr},
        {R"({"x":[1,2]})", R"({"x":[2,1]})", R"({"x":[2,1]})"},
        {R"({"19":{"rate":19}})", R"({"19":{"rate":19},"7":{"rate":7}})", R"({"7":{"rate":7}})"},
        {R"({"19":{"rate":19}})", R"({"19":{"rate":20}})", R"({"19":{"rate":20}})"},
        {R"({"n":{"a":1}})", R"({"n":{}})", R"({"n":{"a":null}})"},
        {R"({})", R"({"n":{}})", nullptr},
        {R"({"k":null})", R"({"k":null})", nullptr},
        {R"({"k":1})", R"({"k":null})", R"({"k":null})"},
        {R"({"k":"1"})", R"({"k":1})", R"({"k":1})"},
        {nullptr, R"({})", R"({})"},
        {"not json", R"({"a":true})", R"({"a":true})"},
        {R"({"a":true})", "not json", nullptr},
        {R"({"a":true})", R"([1,2])", nullptr},
        {R"({"a":true})", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldData ? c.oldData : "(none)") + " -> " + (c.newData ? c.newData : "(none)"));
        const auto result = jsonChangeSet(json(c.oldData), json(c.newData));
        if (!c.expected) {
            EXPECT_FALSE(result.has_value()) << zqJSONString(*result).toStdString();
            continue;
        }
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(zqJSONString(*result), QString::fromLatin1(c.expected));
    }
}
