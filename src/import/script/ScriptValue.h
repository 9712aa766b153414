#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// A value of a script context kept alive outside the engine (protected from its garbage
// collector) until the last copy is gone. Put into a QVariant it passes into script calls as it is,
// like the engine's own values do.
class ScriptValue
{
public:
    // Runs the release of the value where the engine wants it (on the thread of its context).
    using Releaser = std::function<void(std::function<void()> release)>;

    ScriptValue() = default;
    // Without a releaser the value is released on the thread that drops the last copy.
    ScriptValue(JSContextRef context, JSValueRef value, Releaser releaser = {});

    bool isNull() const { return !m_state; }
    JSValueRef value() const;
    JSGlobalContextRef context() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
Q_DECLARE_METATYPE(ScriptValue)

// Conversions between native values and script values, and the helpers the hosts share.
namespace scriptvalue {

JSStringRef makeString(const QString& text); // the caller releases it
QString toQString(JSStringRef text);
// The text form of a value as the engine gives it (String(value)); nothing when it has none.
std::optional<QString> toText(JSContextRef context, JSValueRef value);

// A native value as a script value: texts, numbers (Decimal too), booleans, lists, maps, null,
// and ScriptValue as it is; anything else becomes undefined.
JSValueRef fromVariant(JSContextRef context, const QVariant& value);
// A script object (not an array) as a map from text to value, read through the engine's JSON
// form: integers stay integers and fractions become Decimal from their shortest text. Nothing
// for anything that is not such an object.
std::optional<QVariantMap> toMap(JSContextRef context, JSValueRef value);

// A script function that runs `body` with its arguments. `body` may set `*exception`.
using NativeFunction =
    std::function<JSValueRef(JSContextRef context, size_t count, const JSValueRef arguments[], JSValueRef* exception)>;
JSObjectRef makeFunction(JSContextRef context, const QString& name, NativeFunction body);

} // namespace scriptvalue
