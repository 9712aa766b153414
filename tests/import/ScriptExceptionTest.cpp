#include "import/script/ScriptException.h"

#include "import/script/ScriptValue.h"

#include <gtest/gtest.h>

namespace {

// A bare context of its own: the conversion needs no host.
class ScriptExceptionTest : public ::testing::Test
{
protected:
    ~ScriptExceptionTest() override { JSGlobalContextRelease(context); }

    JSValueRef evaluate(const QString& script, DomainError* error)
    {
        JSStringRef source = scriptvalue::makeString(script);
        JSValueRef result = scriptexception::callEngine(
            context,
            [&](JSValueRef* exception) { return JSEvaluateScript(context, source, nullptr, nullptr, 1, exception); },
            error);
        JSStringRelease(source);
        return result;
    }

    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
};

TEST_F(ScriptExceptionTest, TheExceptionValueBecomesTheError)
{
    struct Case
    {
        const char* script;
        const char* domain;
        const char* text;
    };
    const Case cases[] = {
        {"\nnull.x", "TypeError", "TypeError: null is not an object (evaluating 'null.x')"},
        {"throw new RangeError('far')", "RangeError", "RangeError: far"},
        // A thrown value that is no error object has no name of its own.
        {"throw 42", "JSException", "42"},
        {"throw { name: 7 }", "JSException", "[object Object]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        DomainError error;
        EXPECT_EQ(evaluate(QString::fromLatin1(c.script), &error), nullptr);
        EXPECT_EQ(error.domain, QString::fromLatin1(c.domain));
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(scriptexception::text(error), QString::fromLatin1(c.text));
    }
    DomainError error;
    (void)evaluate(QStringLiteral("\n\nnull.x"), &error);
    EXPECT_EQ(error.userInfo.value(QStringLiteral("line")).toLongLong(), 3);
}

TEST_F(ScriptExceptionTest, ACallThatReturnsLeavesTheErrorUntouched)
{
    DomainError error{QStringLiteral("before"), 7, {}};
    JSValueRef value = evaluate(QStringLiteral("6 * 7"), &error);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(JSValueToNumber(context, value, nullptr), 42);
    EXPECT_EQ(error.domain, QStringLiteral("before"));
}

} // namespace
