#include "import/script/ScriptException.h"

#include "foundation/ZqExceptionBridge.h"
#include "import/script/ScriptValue.h"

#include <cmath>

using scriptvalue::makeString;
using scriptvalue::toText;

namespace scriptexception {

namespace {

// A property of an error object; nothing when the value is no object or reading it raised.
JSValueRef property(JSContextRef context, JSValueRef value, const QString& key)
{
    if (!JSValueIsObject(context, value))
        return nullptr;
    JSObjectRef object = JSValueToObject(context, value, nullptr);
    if (!object)
        return nullptr;
    JSStringRef name = makeString(key);
    JSValueRef ignored = nullptr;
    JSValueRef result = JSObjectGetProperty(context, object, name, &ignored);
    JSStringRelease(name);
    if (ignored || !result || JSValueIsUndefined(context, result))
        return nullptr;
    return result;
}

} // namespace

PlatformException fromValue(JSContextRef context, JSValueRef exception)
{
    const QString reason = toText(context, exception).value_or(QStringLiteral("unknown error"));
    QString name = kPlainName;
    if (JSValueRef value = property(context, exception, QStringLiteral("name"));
        value && JSValueIsString(context, value))
        name = toText(context, value).value_or(kPlainName);
    QVariantMap userInfo{{DomainError::kLocalizedDescriptionKey, reason}};
    if (JSValueRef line = property(context, exception, QStringLiteral("line"));
        line && JSValueIsNumber(context, line)) {
        const double number = JSValueToNumber(context, line, nullptr);
        if (std::isfinite(number))
            userInfo.insert(QStringLiteral("line"), static_cast<qint64>(number));
    }
    if (JSValueRef stack = property(context, exception, QStringLiteral("stack"));
        stack && JSValueIsString(context, stack))
        userInfo.insert(QStringLiteral("stack"), toText(context, stack).value_or(QString()));
    return PlatformException(name, reason, userInfo);
}

JSValueRef callEngine(JSContextRef context, const std::function<JSValueRef(JSValueRef* exception)>& call,
                      DomainError* error)
{
    JSValueRef result = nullptr;
    const bool ok = ZqExceptionBridge::zqCatchException(
        [&] {
            JSValueRef exception = nullptr;
            result = call(&exception);
            if (exception)
                throw fromValue(context, exception);
        },
        error);
    return ok ? result : nullptr;
}

QString text(const DomainError& error)
{
    const QString description = error.localizedDescription();
    return description.isEmpty() ? error.domain : description;
}

} // namespace scriptexception
