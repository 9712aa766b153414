#pragma once

#include "foundation/Result.h"
#include "import/script/JavascriptError.h"
#include "import/script/ScriptEnginePool.h"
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

// The host of one packaged script for one job: a fresh global context with the script evaluated
// in it, the native `nativeLogInfo(level, source, message)`, and calls of the script's global entry
// functions: synchronous, promise-style (resolve and reject first), or promise-style waited for.
//
// The context lives in a script engine borrowed from the process's pool for the host's life (a
// virtual machine with the one thread that enters it, kept from host to host with the compiled
// script); every call runs on that thread while the calling thread waits, so calls from several
// threads are serialised. Every entry runs under the engine's execution time limit, so an endless
// loop is stopped and reported as an exception. What the watchdog cannot stop (a regular
// expression that backtracks without end) is not waited for beyond the limit: the engine is given
// up, the pool replaces it, and this host gives nothing from then on.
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

    // Calls the global function synchronously; its result as a map, or nothing.
    std::optional<QVariantMap> call(const QString& methodName, const QVariantList& arguments);

    // The resolved value (valid only while the completion runs, on the engine's thread), or the
    // error of the call.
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
    // The host's context; null when it has no engine.
    JSGlobalContextRef context() const;
    // False once the host has no engine (none to be had, or given up after an overrun).
    bool hasEngine() const;

private:
    struct Inside;
    // Runs `task` on the engine's thread and waits for it; false when the host has no engine or
    // the task overran (the engine is then given up).
    bool runInside(const QString& what, std::function<void(Inside&)> task);
    void giveUpEngine(const QString& what);

    const QString m_name;
    const QString m_clearName;
    const std::chrono::milliseconds m_timeLimit;
    ScriptEnginePool::Lease m_engine;
    std::shared_ptr<Inside> m_inside; // shared with the tasks, which may outlive a wait
};
