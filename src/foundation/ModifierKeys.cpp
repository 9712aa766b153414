#include "foundation/ModifierKeys.h"

#include "foundation/ServiceSlot.h"

namespace {

bool isDown(Qt::KeyboardModifier key)
{
    const auto provider = ServiceSlot<ModifierKeyProvider>::get();
    if (!provider)
        return false;
    const auto modifiers = provider->currentEventModifiers();
    return modifiers && modifiers->testFlag(key);
}

} // namespace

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
