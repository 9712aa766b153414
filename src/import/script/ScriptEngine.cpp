#include "import/script/ScriptEngine.h"

#include "import/script/ScriptValue.h"

#include <chrono>

extern "C" {
JSScriptRef JSScriptCreateFromString(JSContextGroupRef, JSStringRef url, int startingLineNumber, JSStringRef source,
                                     JSStringRef* errorMessage, int* errorLine);
void JSScriptRelease(JSScriptRef);
}

namespace {
// Making a machine takes milliseconds; the limit only guards against an engine that hangs.
constexpr std::chrono::minutes kMakingLimit{1};
} // namespace

ScriptEngine::ScriptEngine() : m_thread("script engine")
{
    // The machine belongs to the thread that makes it (its run loop is that thread's).
    (void)m_thread.runAndWait([this] { m_group = JSContextGroupCreate(); }, kMakingLimit);
}

ScriptEngine::~ScriptEngine()
{
    m_thread.post([group = m_group, scripts = std::move(m_scripts)] {
        for (const Kept& kept : scripts)
            if (kept.script)
                JSScriptRelease(kept.script);
        if (group)
            JSContextGroupRelease(group);
    });
    if (m_onEnd)
        m_thread.post(std::move(m_onEnd));
}

JSScriptRef ScriptEngine::script(const QString& key, const QString& text)
{
    if (!m_group)
        return nullptr;
    // A key names one text for the process's life; the texts are compared all the same (at once
    // when they share their data, as copies of one cached text do).
    if (const auto it = m_scripts.constFind(key);
        it != m_scripts.constEnd() && (it->text.constData() == text.constData() || it->text == text))
        return it->script;
    JSStringRef source = scriptvalue::makeString(text);
    JSStringRef error = nullptr;
    int line = 0;
    JSScriptRef script = JSScriptCreateFromString(m_group, nullptr, 1, source, &error, &line);
    JSStringRelease(source);
    if (error)
        JSStringRelease(error);
    if (!script)
        return nullptr;
    if (const auto it = m_scripts.constFind(key); it != m_scripts.constEnd() && it->script)
        JSScriptRelease(it->script);
    m_scripts.insert(key, Kept{text, script});
    return script;
}

void ScriptEngine::abandon(std::function<void()> onEnd)
{
    m_abandoned = true;
    m_onEnd = std::move(onEnd); // posted by the destructor, behind the machine's release
    m_thread.abandon();
}
