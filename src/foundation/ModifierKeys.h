#pragma once

#include <Qt>

#include <optional>

// The modifier keys of the event being handled, so that actions can change while a key is held.
// The window layer knows the current event; it registers a provider (ServiceSlot). Without a
// provider, or while no event is being handled (a timer callback), every key reads as up.
class ModifierKeyProvider
{
public:
    virtual ~ModifierKeyProvider() = default;
    // The modifiers of the event being handled, or nothing when there is none.
    virtual std::optional<Qt::KeyboardModifiers> currentEventModifiers() const = 0;
};

bool zqIsShiftKeyDown();
// Command is Ctrl on this platform.
bool zqIsCommandKeyDown();
// Option is Alt on this platform.
bool zqIsOptionKeyDown();
