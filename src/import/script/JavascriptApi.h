#pragma once

#include "foundation/Result.h"
#include "import/script/JavascriptError.h"
#include "import/script/ScriptValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The host of one packaged script: a script context with its own virtual machine (context group),
// the script evaluated in it, the native `nativeLogInfo(level, source, message)`, and calls of the
// script's global entry functions: synchronous, promise-style (resolve and reject first), or
// promise-style waited for on the calling thread.
//
// Every entry into the engine runs under the engine's execution time limit, so an endless loop is
// stopped and reported as an exception; the blocking call waits no longer than the same limit.
// One thread enters a host at a time: calls from several threads are serialised.
class JavascriptApi
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

    // `name` is the resource name without extension ("dump02" for "dump02.bin"), `clearName` the
    // readable name of the script's log lines (the resource name when empty), `scriptsFolder` the
    // folder of the packaged scripts. Never fails: without a script every call finds no function.
    JavascriptApi(const QString& name, const QString& clearName, const QString& scriptsFolder,
                  std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    virtual ~JavascriptApi();
    JavascriptApi(const JavascriptApi&) = delete;
    JavascriptApi& operator=(const JavascriptApi&) = delete;

    // The script text of the resource, from the process-wide cache or from the folder.
    static std::optional<QString> getScript(const QString& name, const QString& scriptsFolder);

    // Calls the global function synchronously on this thread; its result as a map, or nothing.
    std::optional<QVariantMap> call(const QString& methodName, const QVariantList& arguments);

    // The resolved value (valid only while the completion runs, on the thread running the
    // script), or the error of the call.
    using AsyncResult = Result<JSValueRef, JavascriptError>;
    using Completion = std::function<void(const AsyncResult& result)>;
    // Calls a promise-style function with resolve, reject and the arguments. The completion runs
    // when the script settles, which with this engine happens during the call or while it runs
    // its pending jobs at the end of the call.
    void callAsyncWithCompletionHandler(const QString& methodName, const QVariantList& arguments,
                                        const Completion& completion);
    // The promise-style call waited for: the resolved value as a map, or nothing (also on the main
    // thread, where it is refused, and when the script does not settle within the time limit).
    std::optional<QVariantMap> callBlockingReturningObject(const QString& methodName, const QVariantList& arguments);

    // Lends the bytes to the script: stores them in the script data registry and gives the object
    // ("id", "size", "getChunk", "cleanup") through which the script reads them.
    ScriptValue makeScriptObject(const QByteArray& data, const QString& identifier);

    const QString& name() const { return m_name; }
    const QString& clearName() const { return m_clearName; }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    JSGlobalContextRef context() const { return m_context; }

private:
    using ExceptionHandler = std::function<void(const QString& text)>;
    void reportException(JSValueRef exception);
    JSValueRef lookUp(const QString& methodName);
    void installNativeLog();
    void evaluate(const QString& script);

    const QString m_name;
    const QString m_clearName;
    const std::chrono::milliseconds m_timeLimit;
    JSContextGroupRef m_group = nullptr;
    JSGlobalContextRef m_context = nullptr;
    std::mutex m_enter; // held while a thread runs inside the context
    bool m_initialised = false;
    ExceptionHandler m_exceptionHandler;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // weakly held by the lent data objects
};
