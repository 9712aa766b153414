#include "import/script/JavascriptApi.h"

#include "foundation/AppInfo.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLog.h"
#include "foundation/MuraLogger.h"
#include "import/script/DataRegistry.h"
#include "import/script/ScriptText.h"

#include <QSemaphore>

#include <cmath>
#include <cstdlib>

// The engine exports its watchdog without a public header.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef, void*);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef, double seconds, JSShouldTerminateCallback, void*);
}

// The engine's allocator gives back what one thread's caches hold; exported without a public header.
namespace WTF {
void releaseFastMallocFreeMemoryForThisThread();
}

using namespace scriptvalue;

namespace {

// Every host is a fresh virtual machine that runs the script once and is dropped: code the engine
// compiles for functions that grow hot within that one run is thrown away with it, while its
// compilation costs more than it saves and leaves executable memory behind to be reclaimed. The
// interpreter and the compiled regular expressions stay. The engine reads its options from the
// environment when the first machine starts, so this is set before main(), before any thread
// exists; an explicit setting in the environment is left alone.
const bool kBaselineCompilerOff = [] {
    return std::getenv("JSC_useBaselineJIT") == nullptr && setenv("JSC_useBaselineJIT", "false", 0) == 0;
}();

QString exceptionText(JSContextRef context, JSValueRef exception)
{
    return toText(context, exception).value_or(QStringLiteral("unknown error"));
}

} // namespace

JavascriptApi::JavascriptApi(const QString& name, const QString& clearName, const QString& scriptsFolder,
                             std::chrono::milliseconds timeLimit)
    : m_name(name), m_clearName(clearName.isEmpty() ? name : clearName), m_timeLimit(timeLimit)
{
    m_group = JSContextGroupCreate();
    m_context = JSGlobalContextCreateInGroup(m_group, nullptr);
    JSContextGroupSetExecutionTimeLimit(
        m_group, std::chrono::duration<double>(m_timeLimit).count(), [](JSContextRef, void*) { return true; }, nullptr);
    if (zqIsDebug())
        JSGlobalContextSetInspectable(m_context, true);

    m_exceptionHandler = [this](const QString& text) {
        MuraLogger::warning(QStringLiteral("#js runtime exception: ") + text);
        if (!m_initialised)
            MuraLogger::error(QStringLiteral("#js JavaScript initialization failed due to syntax error: ") + text);
    };
    std::lock_guard lock(m_enter);
    installNativeLog();
    const std::optional<QString> script = getScript(name, scriptsFolder);
    if (!script) {
        MuraLogger::error(QStringLiteral("#js No script found for ") + name);
        return;
    }
    evaluate(*script);
}

JavascriptApi::~JavascriptApi()
{
    std::lock_guard lock(m_enter);
    JSGlobalContextRelease(m_context);
    JSContextGroupRelease(m_group);
    // The engine keeps what the dropped virtual machine freed in this thread's caches, where the
    // next one on another thread cannot use it: with a host made per document on every thread of
    // the import queue that adds up to megabytes. Given back at once.
    WTF::releaseFastMallocFreeMemoryForThisThread();
}

std::optional<QString> JavascriptApi::getScript(const QString& name, const QString& scriptsFolder)
{
    return scripttext::getScript(scriptsFolder, name);
}

void JavascriptApi::reportException(JSValueRef exception)
{
    if (!exception)
        return;
    // Copied first: a handler may be replaced while it runs (a script that settles a later call).
    const ExceptionHandler handler = m_exceptionHandler;
    if (handler)
        handler(exceptionText(m_context, exception));
}

void JavascriptApi::installNativeLog()
{
    const QString clearName = m_clearName;
    JSObjectRef function = makeFunction(
        m_context, QStringLiteral("nativeLogInfo"),
        [clearName](JSContextRef context, size_t count, const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
            if (count < 3)
                return nullptr;
            for (size_t i = 0; i < 3; ++i)
                if (JSValueIsUndefined(context, arguments[i]) || JSValueIsNull(context, arguments[i]))
                    return nullptr;
            const double level = JSValueToNumber(context, arguments[0], nullptr);
            const std::optional<QString> source = toText(context, arguments[1]);
            const std::optional<QString> message = toText(context, arguments[2]);
            if (!std::isfinite(level) || !source || !message)
                return nullptr;
            const QByteArray sourceBytes = source->toUtf8();
            const QByteArray function = clearName.toUtf8();
            MuraLog::sharedObject().logLevel(static_cast<int>(std::trunc(level)), sourceBytes.constData(),
                                             function.constData(), -1, *source, *message);
            return nullptr;
        });
    JSStringRef name = makeString(QStringLiteral("nativeLogInfo"));
    JSObjectSetProperty(m_context, JSContextGetGlobalObject(m_context), name, function, kJSPropertyAttributeNone,
                        nullptr);
    JSStringRelease(name);
}

void JavascriptApi::evaluate(const QString& script)
{
    JSStringRef source = makeString(script);
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(m_context, source, nullptr, nullptr, 1, &exception);
    JSStringRelease(source);
    if (exception)
        reportException(exception);
    if (result && !exception) {
        m_initialised = true;
        MuraLogger::debug(QStringLiteral("#js Successfully initialized JavaScript context for ") + m_name);
    } else {
        MuraLogger::error(QStringLiteral("#js Failed to evaluate JavaScript for ") + m_name + QStringLiteral(": ")
                          + (exception ? exceptionText(m_context, exception) : QStringLiteral("unknown error")));
    }
}

JSValueRef JavascriptApi::lookUp(const QString& methodName)
{
    JSStringRef name = makeString(methodName);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(m_context, JSContextGetGlobalObject(m_context), name, &exception);
    JSStringRelease(name);
    if (exception)
        reportException(exception);
    if (!value || JSValueIsUndefined(m_context, value))
        return nullptr;
    return value;
}

namespace {

// Calls `function` (any value) with the arguments; a value that cannot be called raises the
// engine's own TypeError. Null when the call raised an exception (then in `*exception`).
JSValueRef callValue(JSContextRef context, JSValueRef function, const std::vector<JSValueRef>& arguments,
                     JSValueRef* exception)
{
    JSObjectRef object = JSValueIsObject(context, function) ? JSValueToObject(context, function, nullptr) : nullptr;
    if (!object || !JSObjectIsFunction(context, object)) {
        JSStringRef message = makeString(QStringLiteral("TypeError: value is not a function"));
        JSValueRef text = JSValueMakeString(context, message);
        JSStringRelease(message);
        *exception = JSObjectMakeError(context, 1, &text, nullptr);
        return nullptr;
    }
    return JSObjectCallAsFunction(context, object, nullptr, arguments.size(), arguments.data(), exception);
}

std::vector<JSValueRef> toArguments(JSContextRef context, const QVariantList& arguments)
{
    std::vector<JSValueRef> values;
    values.reserve(static_cast<size_t>(arguments.size()));
    for (const QVariant& argument : arguments)
        values.push_back(fromVariant(context, argument));
    return values;
}

} // namespace

std::optional<QVariantMap> JavascriptApi::call(const QString& methodName, const QVariantList& arguments)
{
    std::lock_guard lock(m_enter);
    JSValueRef function = lookUp(methodName);
    if (!function) {
        MuraLogger::warning(QStringLiteral("#js Method with name ") + methodName + QStringLiteral(" not found"));
        return std::nullopt;
    }
    JSValueRef exception = nullptr;
    JSValueRef result = callValue(m_context, function, toArguments(m_context, arguments), &exception);
    if (exception) {
        // As the engine's own bridge does: the exception goes to the handler, the call gives undefined.
        reportException(exception);
        result = JSValueMakeUndefined(m_context);
    }
    if (!result) {
        MuraLogger::warning(QStringLiteral("#js Method with name ") + methodName
                            + QStringLiteral(" did not return a result"));
        return std::nullopt;
    }
    return toMap(m_context, result);
}

void JavascriptApi::callAsyncWithCompletionHandler(const QString& methodName, const QVariantList& arguments,
                                                   const Completion& completion)
{
    std::lock_guard lock(m_enter);
    const Completion done = completion ? completion : Completion([](const AsyncResult&) {});
    m_exceptionHandler = [done](const QString& text) {
        MuraLogger::warning(QStringLiteral("#js exception: ") + text);
        done(Failure{JavascriptError::error(text)});
    };
    JSObjectRef resolve = makeFunction(
        m_context, QStringLiteral("resolve"),
        [done](JSContextRef context, size_t count, const JSValueRef values[], JSValueRef*) -> JSValueRef {
            JSValueRef value = count > 0 ? values[0] : JSValueMakeUndefined(context);
            if (JSValueIsUndefined(context, value) || JSValueIsNull(context, value)) {
                MuraLogger::warning(QStringLiteral("#js resolve called with undefined or null value"));
                done(Failure{JavascriptError::error(QStringLiteral("JavaScript returned undefined or null"))});
            } else {
                done(AsyncResult(value));
            }
            return nullptr;
        });
    JSObjectRef reject =
        makeFunction(m_context, QStringLiteral("reject"),
                     [done](JSContextRef context, size_t count, const JSValueRef values[], JSValueRef*) -> JSValueRef {
                         const std::optional<QString> reason = count > 0 && !JSValueIsUndefined(context, values[0])
                                                                   ? toText(context, values[0])
                                                                   : std::nullopt;
                         done(Failure{JavascriptError::reject(reason.value_or(QStringLiteral("unknown rejection")))});
                         return nullptr;
                     });
    std::vector<JSValueRef> scriptArguments{resolve, reject};
    for (JSValueRef value : toArguments(m_context, arguments))
        scriptArguments.push_back(value);

    JSValueRef function = lookUp(methodName);
    if (!function) {
        MuraLogger::warning(QStringLiteral("#js JavaScript method '") + methodName
                            + QStringLiteral("' not found in context"));
        done(Failure{JavascriptError::error(QStringLiteral("JavaScript method '") + methodName
                                            + QStringLiteral("' not found"))});
        return;
    }
    JSValueRef exception = nullptr;
    (void)callValue(m_context, function, scriptArguments, &exception);
    if (exception)
        reportException(exception);
}

std::optional<QVariantMap> JavascriptApi::callBlockingReturningObject(const QString& methodName,
                                                                      const QVariantList& arguments)
{
    if (isMainThread()) {
        MuraLogger::warning(QStringLiteral("#js callBlockingReturningString should not be called on the main thread!"));
        return std::nullopt;
    }
    {
        std::lock_guard lock(m_enter);
        if (!lookUp(methodName)) {
            MuraLogger::warning(QStringLiteral("#js JavaScript method '") + methodName
                                + QStringLiteral("' not found in context"));
            return std::nullopt;
        }
    }
    // Shared with the completion, which may run after this call has given up waiting.
    struct Holder
    {
        std::mutex mutex;
        std::optional<QVariantMap> value;
        QSemaphore done;
    };
    auto holder = std::make_shared<Holder>();
    const auto start = std::chrono::steady_clock::now();
    callAsyncWithCompletionHandler(methodName, arguments, [holder, context = m_context](const AsyncResult& result) {
        if (!result.ok()) {
            MuraLogger::warning(QStringLiteral("#js Error: ") + result.error().description());
        } else {
            std::lock_guard lock(holder->mutex);
            holder->value = toMap(context, result.value());
        }
        holder->done.release();
    });
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const auto remaining = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(0), m_timeLimit - waited);
    if (!holder->done.tryAcquire(1, static_cast<int>(remaining.count()))) {
        MuraLogger::warning(QStringLiteral("#js JavaScript method '") + methodName
                            + QStringLiteral("' timed out after %1 seconds").arg(m_timeLimit.count() / 1000.0));
        return std::nullopt;
    }
    std::lock_guard lock(holder->mutex);
    return holder->value;
}

ScriptValue JavascriptApi::makeScriptObject(const QByteArray& data, const QString& identifier)
{
    std::lock_guard lock(m_enter);
    DataRegistry::shared().store(data, identifier);
    JSObjectRef object = JSObjectMake(m_context, nullptr, nullptr);
    auto set = [&](const QString& key, JSValueRef value) {
        JSStringRef name = makeString(key);
        JSObjectSetProperty(m_context, object, name, value, kJSPropertyAttributeNone, nullptr);
        JSStringRelease(name);
    };
    set(QStringLiteral("id"), fromVariant(m_context, identifier));
    set(QStringLiteral("size"), JSValueMakeNumber(m_context, static_cast<double>(data.size())));
    std::weak_ptr<int> alive = m_alive;
    set(QStringLiteral("getChunk"),
        makeFunction(m_context, QStringLiteral("getChunk"),
                     [alive, identifier](JSContextRef context, size_t count, const JSValueRef values[],
                                         JSValueRef*) -> JSValueRef {
                         if (alive.expired())
                             return JSValueMakeUndefined(context);
                         auto integer = [&](size_t index) -> qint64 {
                             const double number =
                                 index < count ? JSValueToNumber(context, values[index], nullptr) : std::nan("");
                             if (!std::isfinite(number))
                                 return -1;
                             return number >= 9.2e18 ? std::numeric_limits<qint64>::max()
                                                     : static_cast<qint64>(std::max(-9.2e18, number));
                         };
                         const qint64 offset = integer(0);
                         const qint64 length = integer(1);
                         const std::optional<DataRegistry::Chunk> chunk =
                             DataRegistry::shared().getChunk(identifier, offset, length);
                         if (!chunk)
                             return JSValueMakeNull(context);
                         QVariantMap answer;
                         answer.insert(QStringLiteral("data"), QString::fromLatin1(chunk->base64));
                         answer.insert(QStringLiteral("offset"), offset);
                         answer.insert(QStringLiteral("actualLength"), chunk->length);
                         return fromVariant(context, answer);
                     }));
    set(QStringLiteral("cleanup"),
        makeFunction(m_context, QStringLiteral("cleanup"),
                     [identifier](JSContextRef, size_t, const JSValueRef[], JSValueRef*) -> JSValueRef {
                         DataRegistry::shared().remove(identifier);
                         return nullptr;
                     }));
    return ScriptValue(m_context, object);
}
