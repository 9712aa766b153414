#include "import/script/ScriptEngine.h"

#include <chrono>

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
    m_thread.post([group = m_group] {
        if (group)
            JSContextGroupRelease(group);
    });
    if (m_onEnd)
        m_thread.post(std::move(m_onEnd));
}

void ScriptEngine::abandon(std::function<void()> onEnd)
{
    m_abandoned = true;
    m_onEnd = std::move(onEnd); // posted by the destructor, behind the machine's release
    m_thread.abandon();
}
