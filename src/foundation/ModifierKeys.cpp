#include "foundation/ModifierKeys.h"

#include <atomic>

namespace {

std::atomic<ModifierKeyProvider*> g_provider{nullptr};

bool isDown(Qt::KeyboardModifier key)
{
    const ModifierKeyProvider* provider = g_provider.load();
    if (!provider)
        return false;
    const auto modifiers = provider->currentEventModifiers();
    return modifiers && modifiers->testFlag(key);
}

} // namespace

void zqSetModifierKeyProvider(ModifierKeyProvider* provider)
{
    g_provider.store(provider);
}

bool zqIsShiftKeyDown()
{
    return isDown(Qt::ShiftModifier);
}

bool zqIsCommandKeyDown()
{
    return isDown(Qt::ControlModifier);
}

bool zqIsOptionKeyDown()
{
    return isDown(Qt::AltModifier);
}
