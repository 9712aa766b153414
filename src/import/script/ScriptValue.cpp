#include "import/script/ScriptValue.h"

#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"
#include "foundation/VariantNumber.h"

#include <cmath>

struct ScriptValue::State
{
    JSGlobalContextRef context = nullptr;
    JSValueRef value = nullptr;
    Releaser releaser;
    ~State()
    {
        auto release = [context = context, value = value] {
            JSValueUnprotect(context, value);
            JSGlobalContextRelease(context);
        };
        if (releaser)
            releaser(release);
        else
            release();
    }
};

ScriptValue::ScriptValue(JSContextRef context, JSValueRef value, Releaser releaser) : m_state(std::make_shared<State>())
{
    m_state->releaser = std::move(releaser);
    m_state->context = JSGlobalContextRetain(JSContextGetGlobalContext(context));
    m_state->value = value ? value : JSValueMakeUndefined(context);
    JSValueProtect(m_state->context, m_state->value);
}

JSValueRef ScriptValue::value() const
{
    return m_state ? m_state->value : nullptr;
}

JSGlobalContextRef ScriptValue::context() const
{
    return m_state ? m_state->context : nullptr;
}

namespace scriptvalue {

JSStringRef makeString(const QString& text)
{
    return JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()),
                                        static_cast<size_t>(text.size()));
}

QString toQString(JSStringRef text)
{
    return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(text)),
                   static_cast<qsizetype>(JSStringGetLength(text)));
}

std::optional<QString> toText(JSContextRef context, JSValueRef value)
{
    if (!value)
        return std::nullopt;
    JSValueRef exception = nullptr;
    JSStringRef text = JSValueToStringCopy(context, value, &exception);
    if (!text)
        return std::nullopt;
    QString out = toQString(text);
    JSStringRelease(text);
    return out;
}

namespace {

void setProperty(JSContextRef context, JSObjectRef object, const QString& key, JSValueRef value)
{
    JSStringRef name = makeString(key);
    JSObjectSetProperty(context, object, name, value, kJSPropertyAttributeNone, nullptr);
    JSStringRelease(name);
}

struct FunctionClass
{
    JSClassRef cls = nullptr;
    FunctionClass()
    {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "NativeFunction";
        definition.callAsFunction = [](JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                                       const JSValueRef arguments[], JSValueRef* exception) -> JSValueRef {
            auto* body = static_cast<NativeFunction*>(JSObjectGetPrivate(function));
            JSValueRef result = body ? (*body)(context, count, arguments, exception) : nullptr;
            return result ? result : JSValueMakeUndefined(context);
        };
        definition.finalize = [](JSObjectRef object) {
            delete static_cast<NativeFunction*>(JSObjectGetPrivate(object));
        };
        cls = JSClassCreate(&definition);
    }
};

} // namespace

JSValueRef fromVariant(JSContextRef context, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return value.isValid() ? JSValueMakeNull(context) : JSValueMakeUndefined(context);
    if (value.metaType() == QMetaType::fromType<ScriptValue>())
        return value.value<ScriptValue>().value();
    if (value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return JSValueMakeNull(context);
    switch (numberKindOf(value)) {
    case NumberKind::Signed: return JSValueMakeNumber(context, static_cast<double>(value.toLongLong()));
    case NumberKind::Unsigned: return JSValueMakeNumber(context, static_cast<double>(value.toULongLong()));
    case NumberKind::Float:
    case NumberKind::Double: return JSValueMakeNumber(context, value.toDouble());
    case NumberKind::Decimal: return JSValueMakeNumber(context, value.value<Decimal>().toDouble());
    case NumberKind::None: break;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool: return JSValueMakeBoolean(context, value.toBool());
    case QMetaType::QString: {
        JSStringRef text = makeString(value.toString());
        JSValueRef out = JSValueMakeString(context, text);
        JSStringRelease(text);
        return out;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        std::vector<JSValueRef> items;
        items.reserve(static_cast<size_t>(list.size()));
        for (const QVariant& item : list)
            items.push_back(fromVariant(context, item));
        return JSObjectMakeArray(context, items.size(), items.data(), nullptr);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            setProperty(context, object, it.key(), fromVariant(context, it.value()));
        return object;
    }
    default: return JSValueMakeUndefined(context);
    }
}

std::optional<QVariantMap> toMap(JSContextRef context, JSValueRef value)
{
    if (!value || !JSValueIsObject(context, value) || JSValueIsArray(context, value))
        return std::nullopt;
    JSValueRef exception = nullptr;
    JSStringRef json = JSValueCreateJSONString(context, value, 0, &exception);
    if (!json)
        return std::nullopt;
    const QByteArray utf8 = toQString(json).toUtf8();
    JSStringRelease(json);
    const JsonResult<QVariant> parsed = parseJson(utf8);
    if (!parsed || parsed->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return parsed->toMap();
}

JSObjectRef makeFunction(JSContextRef context, const QString& name, NativeFunction body)
{
    static const FunctionClass functionClass;
    Q_UNUSED(name);
    return JSObjectMake(context, functionClass.cls, new NativeFunction(std::move(body)));
}

} // namespace scriptvalue
