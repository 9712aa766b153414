#include "import/script/JavascriptApi.h"

#include "foundation/AppInfo.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLog.h"
#include "foundation/MuraLogger.h"
#include "import/script/DataRegistry.h"
#include "import/script/ScriptException.h"
#include "import/script/ScriptText.h"

#include <QSemaphore>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// The engine exports its watchdog and its synchronous collection without a public header.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef, void*);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef, double seconds, JSShouldTerminateCallback, void*);
void JSSynchronousGarbageCollectForDebugging(JSContextRef);
JSValueRef JSScriptEvaluate(JSContextRef, JSScriptRef, JSValueRef thisValue, JSValueRef* exception);
}

using namespace scriptvalue;

namespace {

// A fresh global context runs its script's functions once, so the optimising compilers, which
// pay off only for code that runs long, cost more than they save. The baseline compiler stays on:
// the loops over a document's bytes and characters (base64, UTF-8, the XML scan) run hot within one
// run, and interpreted they make a large invoice cost several times what it does compiled (a
// 1 MB XML invoice 400 ms instead of 110). The engine reads its options from the environment when
// the first machine starts, so this is set before main(), before any thread exists; an explicit
// setting in the environment is left alone.
const bool kOptimisingCompilersOff = [] {
    return std::getenv("JSC_useDFGJIT") == nullptr && setenv("JSC_useDFGJIT", "false", 0) == 0;
}();

// How long past its limit a task is waited for (in the processor time of the engine's thread):
// the watchdog stops a script at the limit and needs a moment to unwind it. What still runs then
// is something the watchdog cannot stop.
constexpr std::chrono::milliseconds kGrace{1000};

// A task is waited for at most this many times its limit and the grace.
constexpr int kMostWaits = 3;

// How many hosts an engine serves between two full collections of its machine.
constexpr int kHostsPerCollection = 32;

} // namespace

// What the host keeps on the engine's side, touched only on the engine's thread (apart from
// `given`, which the waiting side sets when it stops waiting). Shared with the queued tasks, so
// that a task still running when its caller has given up finds it alive.
struct JavascriptApi::Inside
{
    using ExceptionHandler = std::function<void(const QString& text)>;

    QString name;
    QString clearName;
    std::chrono::milliseconds timeLimit{0};
    JSGlobalContextRef context = nullptr;
    bool initialised = false;
    ExceptionHandler exceptionHandler;
    std::shared_ptr<int> alive = std::make_shared<int>(0); // weakly held by the lent data objects
    // Set once the caller stopped waiting: no completion of the caller's starts after that. One
    // already running is not waited for, so a completion holds what it uses (the blocking
    // call's holds its holder).
    std::atomic<bool> givenUp{false};
    std::function<void(std::function<void()>)> releaser; // runs a release on the engine's thread

    void reportException(const DomainError& error)
    {
        // Copied first: a handler may be replaced while it runs (a script that settles a later call).
        const ExceptionHandler handler = exceptionHandler;
        if (handler)
            handler(scriptexception::text(error));
    }

    // One call into the engine; an exception it raises goes to the context's handler.
    JSValueRef callEngine(const std::function<JSValueRef(JSValueRef* exception)>& call)
    {
        DomainError error;
        JSValueRef result = scriptexception::callEngine(context, call, &error);
        if (!result && !error.domain.isEmpty())
            reportException(error);
        return result;
    }

    JSValueRef lookUp(const QString& methodName)
    {
        JSStringRef key = makeString(methodName);
        JSValueRef value = callEngine([&](JSValueRef* exception) {
            return JSObjectGetProperty(context, JSContextGetGlobalObject(context), key, exception);
        });
        JSStringRelease(key);
        if (!value || JSValueIsUndefined(context, value))
            return nullptr;
        return value;
    }

    void installNativeLog()
    {
        JSObjectRef function = makeFunction(
            context, QStringLiteral("nativeLogInfo"),
            [clear = clearName](JSContextRef ctx, size_t count, const JSValueRef arguments[],
                                JSValueRef*) -> JSValueRef {
                if (count < 3)
                    return nullptr;
                for (size_t i = 0; i < 3; ++i)
                    if (JSValueIsUndefined(ctx, arguments[i]) || JSValueIsNull(ctx, arguments[i]))
                        return nullptr;
                const double level = JSValueToNumber(ctx, arguments[0], nullptr);
                const std::optional<QString> source = toText(ctx, arguments[1]);
                const std::optional<QString> message = toText(ctx, arguments[2]);
                if (!std::isfinite(level) || !source || !message)
                    return nullptr;
                const QByteArray sourceBytes = source->toUtf8();
                const QByteArray functionName = clear.toUtf8();
                MuraLog::sharedObject().logLevel(static_cast<int>(std::trunc(level)), sourceBytes.constData(),
                                                 functionName.constData(), -1, *source, *message);
                return nullptr;
            });
        JSStringRef key = makeString(QStringLiteral("nativeLogInfo"));
        JSObjectSetProperty(context, JSContextGetGlobalObject(context), key, function, kJSPropertyAttributeNone,
                            nullptr);
        JSStringRelease(key);
    }

    // Evaluates the engine's kept form of the script, or the text when it has none.
    void evaluate(const QString& script, JSScriptRef kept)
    {
        DomainError error;
        JSValueRef result = scriptexception::callEngine(
            context,
            [&](JSValueRef* exception) {
                if (kept)
                    return JSScriptEvaluate(context, kept, nullptr, exception);
                JSStringRef source = makeString(script);
                JSValueRef value = JSEvaluateScript(context, source, nullptr, nullptr, 1, exception);
                JSStringRelease(source);
                return value;
            },
            &error);
        const bool raised = !error.domain.isEmpty();
        if (raised)
            reportException(error);
        if (result && !raised) {
            initialised = true;
            MuraLogger::debug(QStringLiteral("#js Successfully initialized JavaScript context for ") + name);
        } else {
            MuraLogger::error(QStringLiteral("#js Failed to evaluate JavaScript for ") + name + QStringLiteral(": ")
                              + (raised ? scriptexception::text(error) : QStringLiteral("unknown error")));
        }
    }

    // The engine is shared by hosts of other limits: each entry sets this host's.
    void useTimeLimit()
    {
        if (context)
            JSContextGroupSetExecutionTimeLimit(
                JSContextGetGroup(context), std::chrono::duration<double>(timeLimit).count(),
                [](JSContextRef, void*) { return true; }, nullptr);
    }

    // The script data object lending `size` bytes stored under the identifier.
    ScriptValue makeDataObject(qsizetype size, const QString& identifier);

    // The caller's completion, run only while the caller still waits for it.
    Completion guarded(Completion completion)
    {
        return [this, completion = std::move(completion)](const AsyncResult& result) {
            if (!givenUp)
                completion(result);
        };
    }
};

JavascriptApi::JavascriptApi(const QString& name, const QString& clearName, const QString& scriptsFolder,
                             std::chrono::milliseconds timeLimit)
    : m_name(name),
      m_clearName(clearName.isEmpty() ? name : clearName),
      m_timeLimit(timeLimit),
      m_engine(ScriptEnginePool::shared().borrow()),
      m_inside(std::make_shared<Inside>())
{
    m_inside->name = m_name;
    m_inside->clearName = m_clearName;
    m_inside->timeLimit = m_timeLimit;
    if (!m_engine || !m_engine->group()) {
        MuraLogger::error(QStringLiteral("#js No script engine for ") + name);
        return;
    }
    std::weak_ptr<ScriptEngine> engine = m_engine.engine();
    m_inside->releaser = [engine](std::function<void()> release) {
        if (const std::shared_ptr<ScriptEngine> owner = engine.lock())
            owner->thread().post(std::move(release));
    };
    // The script text is read here, so that a missing one is logged on the caller's side too.
    const std::optional<QString> script = getScript(name, scriptsFolder);
    ScriptEngine* machine = m_engine.engine().get(); // alive while this host waits for the task
    const QString key = scriptsFolder + u'/' + name;
    runInside(QStringLiteral("making the context"), [machine, group = m_engine->group(), script, key](Inside& inside) {
        inside.context = JSGlobalContextCreateInGroup(group, nullptr);
        inside.useTimeLimit();
        if (zqIsDebug())
            JSGlobalContextSetInspectable(inside.context, true);
        inside.exceptionHandler = [&inside](const QString& text) {
            MuraLogger::warning(QStringLiteral("#js runtime exception: ") + text);
            if (!inside.initialised)
                MuraLogger::error(QStringLiteral("#js JavaScript initialization failed due to syntax error: ") + text);
        };
        inside.installNativeLog();
        if (!script) {
            MuraLogger::error(QStringLiteral("#js No script found for ") + inside.name);
            return;
        }
        inside.evaluate(*script, machine->script(key, *script));
    });
}

JavascriptApi::~JavascriptApi()
{
    if (!m_engine)
        return;
    // Behind any task still queued; the engine goes back to the pool at once.
    m_engine->thread().post([inside = m_inside] {
        if (inside->context) {
            // The machine lives on: left to itself it lets the garbage of many hosts pile up
            // before it collects. A full collection every so many hosts keeps it small.
            // (What this host's context holds goes with the next one.)
            thread_local int hostsSinceCollection = 0;
            if (++hostsSinceCollection >= kHostsPerCollection) {
                hostsSinceCollection = 0;
                JSSynchronousGarbageCollectForDebugging(inside->context);
            } else {
                JSGarbageCollect(inside->context);
            }
            JSGlobalContextRelease(inside->context);
            inside->context = nullptr;
        }
        inside->exceptionHandler = nullptr;
    });
}

std::optional<QString> JavascriptApi::getScript(const QString& name, const QString& scriptsFolder)
{
    return scripttext::getScript(scriptsFolder, name);
}

JSGlobalContextRef JavascriptApi::context() const
{
    return m_engine ? m_inside->context : nullptr;
}

bool JavascriptApi::hasEngine() const
{
    return static_cast<bool>(m_engine);
}

bool JavascriptApi::runInside(const QString& what, std::function<void(Inside&)> task)
{
    if (!m_engine)
        return false;
    // The watchdog counts the processor time the script uses, so a busy machine stretches the
    // wall time it takes: the wait goes on while the engine's thread has used less than the limit
    // and the grace since the task began, up to three times the limit and the grace in all.
    EngineThread& thread = m_engine->thread();
    auto startedAt = std::make_shared<std::atomic<std::int64_t>>(-1); // the thread's processor time, ns
    int extensions = 0;
    const bool ran = thread.runAndWait(
        [inside = m_inside, task = std::move(task), startedAt] {
            startedAt->store(EngineThread::currentProcessorTime().count());
            inside->useTimeLimit();
            task(*inside);
        },
        m_timeLimit + kGrace,
        [&] {
            const std::int64_t started = startedAt->load();
            return ++extensions < kMostWaits
                   && (started < 0
                       || std::chrono::nanoseconds(thread.processorTime().count() - started) < m_timeLimit + kGrace);
        });
    if (!ran)
        giveUpEngine(what);
    return ran;
}

void JavascriptApi::giveUpEngine(const QString& what)
{
    if (!m_engine)
        return;
    m_inside->givenUp = true;
    MuraLogger::warning(QStringLiteral("#js The script engine of ") + m_name + QStringLiteral(" did not stop ") + what
                        + QStringLiteral(" within %1 seconds: it is given up").arg(m_timeLimit.count() / 1000.0));
    // The context goes with the engine, on its thread, once the task that overran has ended.
    m_engine->thread().post([inside = m_inside] {
        if (inside->context)
            JSGlobalContextRelease(inside->context);
        inside->context = nullptr;
        inside->exceptionHandler = nullptr;
    });
    m_engine.abandon();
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
    auto answer = std::make_shared<std::optional<QVariantMap>>();
    const bool hadEngine = hasEngine();
    const bool ran = runInside(QStringLiteral("calling ") + methodName, [answer, methodName,
                                                                         arguments](Inside& inside) {
        JSValueRef function = inside.context ? inside.lookUp(methodName) : nullptr;
        if (!function) {
            MuraLogger::warning(QStringLiteral("#js Method with name ") + methodName + QStringLiteral(" not found"));
            return;
        }
        DomainError error;
        JSValueRef result = scriptexception::callEngine(
            inside.context,
            [&](JSValueRef* exception) {
                return callValue(inside.context, function, toArguments(inside.context, arguments), exception);
            },
            &error);
        if (!error.domain.isEmpty()) {
            // As the engine's own bridge does: the exception goes to the handler, the call gives undefined.
            inside.reportException(error);
            result = JSValueMakeUndefined(inside.context);
        }
        if (!result) {
            MuraLogger::warning(QStringLiteral("#js Method with name ") + methodName
                                + QStringLiteral(" did not return a result"));
            return;
        }
        *answer = toMap(inside.context, result);
    });
    if (!ran && !hadEngine)
        MuraLogger::warning(QStringLiteral("#js Method with name ") + methodName + QStringLiteral(" not found"));
    return ran ? *answer : std::nullopt;
}

void JavascriptApi::callAsyncWithCompletionHandler(const QString& methodName, const QVariantList& arguments,
                                                   const Completion& completion)
{
    const Completion caller = completion ? completion : Completion([](const AsyncResult&) {});
    const bool hadEngine = hasEngine();
    const bool ran =
        runInside(QStringLiteral("calling ") + methodName, [methodName, arguments, caller](Inside& inside) {
            const Completion done = inside.guarded(caller);
            inside.exceptionHandler = [done](const QString& text) {
                MuraLogger::warning(QStringLiteral("#js exception: ") + text);
                done(Failure{JavascriptError::error(text)});
            };
            JSValueRef function = inside.context ? inside.lookUp(methodName) : nullptr;
            if (!function) {
                MuraLogger::warning(QStringLiteral("#js JavaScript method '") + methodName
                                    + QStringLiteral("' not found in context"));
                done(Failure{JavascriptError::error(QStringLiteral("JavaScript method '") + methodName
                                                    + QStringLiteral("' not found"))});
                return;
            }
            JSObjectRef resolve = makeFunction(
                inside.context, QStringLiteral("resolve"),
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
            JSObjectRef reject = makeFunction(
                inside.context, QStringLiteral("reject"),
                [done](JSContextRef context, size_t count, const JSValueRef values[], JSValueRef*) -> JSValueRef {
                    const std::optional<QString> reason = count > 0 && !JSValueIsUndefined(context, values[0])
                                                              ? toText(context, values[0])
                                                              : std::nullopt;
                    done(Failure{JavascriptError::reject(reason.value_or(QStringLiteral("unknown rejection")))});
                    return nullptr;
                });
            std::vector<JSValueRef> scriptArguments{resolve, reject};
            for (JSValueRef value : toArguments(inside.context, arguments))
                scriptArguments.push_back(value);
            // What the function returns is of no interest; an exception it raises ends the call.
            DomainError error;
            (void)scriptexception::callEngine(
                inside.context,
                [&](JSValueRef* exception) { return callValue(inside.context, function, scriptArguments, exception); },
                &error);
            if (!error.domain.isEmpty()) {
                const QString text = scriptexception::text(error);
                MuraLogger::warning(QStringLiteral("#js Error calling JavaScript method '") + methodName
                                    + QStringLiteral("': ") + text);
                done(Failure{JavascriptError::error(QStringLiteral("Error calling JavaScript method: ") + text)});
            }
        });
    // Without an engine the host is one without a script; one given up ends the call at once.
    if (!ran)
        caller(Failure{JavascriptError::error(
            QStringLiteral("JavaScript method '") + methodName
            + (hadEngine ? QStringLiteral("' did not finish in time") : QStringLiteral("' not found")))});
}

std::optional<QVariantMap> JavascriptApi::callBlockingReturningObject(const QString& methodName,
                                                                      const QVariantList& arguments)
{
    if (isMainThread()) {
        MuraLogger::warning(QStringLiteral("#js callBlockingReturningString should not be called on the main thread!"));
        return std::nullopt;
    }
    auto found = std::make_shared<bool>(false);
    if (!runInside(QStringLiteral("looking up ") + methodName,
                   [found, methodName](Inside& inside) { *found = inside.context && inside.lookUp(methodName); })
        || !*found) {
        MuraLogger::warning(QStringLiteral("#js JavaScript method '") + methodName
                            + QStringLiteral("' not found in context"));
        return std::nullopt;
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
    callAsyncWithCompletionHandler(methodName, arguments, [holder, inside = m_inside](const AsyncResult& result) {
        if (!result.ok()) {
            MuraLogger::warning(QStringLiteral("#js Error: ") + result.error().description());
        } else {
            std::lock_guard lock(holder->mutex);
            holder->value = toMap(inside->context, result.value());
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
    DataRegistry::shared().store(data, identifier);
    auto made = std::make_shared<ScriptValue>();
    runInside(QStringLiteral("lending data"), [made, size = data.size(), identifier](Inside& inside) {
        if (inside.context)
            *made = inside.makeDataObject(size, identifier);
    });
    return *made;
}

ScriptValue JavascriptApi::Inside::makeDataObject(qsizetype size, const QString& identifier)
{
    JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
    auto set = [&](const QString& key, JSValueRef value) {
        JSStringRef name = makeString(key);
        JSObjectSetProperty(context, object, name, value, kJSPropertyAttributeNone, nullptr);
        JSStringRelease(name);
    };
    set(QStringLiteral("id"), fromVariant(context, identifier));
    set(QStringLiteral("size"), JSValueMakeNumber(context, static_cast<double>(size)));
    std::weak_ptr<int> living = alive;
    set(QStringLiteral("getChunk"),
        makeFunction(context, QStringLiteral("getChunk"),
                     [living, identifier](JSContextRef context, size_t count, const JSValueRef values[],
                                          JSValueRef*) -> JSValueRef {
                         if (living.expired())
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
        makeFunction(context, QStringLiteral("cleanup"),
                     [identifier](JSContextRef, size_t, const JSValueRef[], JSValueRef*) -> JSValueRef {
                         DataRegistry::shared().remove(identifier);
                         return nullptr;
                     }));
    return ScriptValue(context, object, releaser);
}
