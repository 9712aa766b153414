#pragma once

#include "foundation/EngineThread.h"

#include <JavaScriptCore/JavaScript.h>

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// The engine exports its kept scripts without a public header.
extern "C" {
typedef struct OpaqueJSScript* JSScriptRef;
}

// One script engine: a virtual machine (context group) and the one thread that ever enters it,
// made once and kept for many hosts, one host at a time. What the machine keeps between hosts is
// the engine's own: the thread's run loop, the compiled form of the scripts evaluated before. Each
// host brings a fresh global context, so nothing a script defines reaches the next host.
class ScriptEngine
{
public:
    // Makes the thread and the machine on it; returns once both exist.
    ScriptEngine();
    // The machine is released on its thread, behind the tasks already handed over.
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    EngineThread& thread() { return m_thread; }
    // Used only on the engine's thread; null when the engine could not make it.
    JSContextGroupRef group() const { return m_group; }

    // The script `text` (known as `key`) parsed for this machine once and kept with it: evaluated
    // in a fresh context, a kept script finds its compiled form without the text being copied and
    // hashed again. Null when the text does not parse (evaluating it as text says why). Used only
    // on the engine's thread; the machine holds the script until it is released itself.
    JSScriptRef script(const QString& key, const QString& text);

    // Gives the engine up for good after a task that overran its limit: the thread finishes that
    // task (a regular expression the watchdog cannot stop, say), releases the machine and ends,
    // and `onEnd` runs last on it.
    void abandon(std::function<void()> onEnd);
    bool isAbandoned() const { return m_abandoned; }

private:
    EngineThread m_thread;
    JSContextGroupRef m_group = nullptr;
    struct Kept
    {
        QString text;
        JSScriptRef script = nullptr;
    };
    QHash<QString, Kept> m_scripts; // touched only on the engine's thread
    std::atomic<bool> m_abandoned{false};
    std::function<void()> m_onEnd;
};
