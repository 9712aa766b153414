#pragma once

#include <Qt>

#include <optional>

class QEvent;

// The input event the application is handling, as far as its modifier keys go. KitApplication
// opens a scope around the delivery of every event: an input event becomes the current one, a
// timer or queued call has none, any other event keeps the one it is handled inside of.
class CurrentEvent
{
public:
    struct Modifiers
    {
        Qt::KeyboardModifiers keys;
        bool capsLock = false;
    };

    // The modifiers of the current event; nothing when there is none.
    static std::optional<Modifiers> modifiers();

    class Scope
    {
    public:
        explicit Scope(const QEvent* event);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_pushed = false;
    };
};

bool qyShiftKeyIsDown();
bool qyControlKeyIsDown();
// Option is Alt here.
bool qyOptionKeyIsDown();
// Command is Ctrl here, as for the shortcuts; Control is the Meta key.
bool qyCommandKeyIsDown();
// Known from key events of the X11 and Wayland platforms only; false otherwise.
bool qyCapsLockKeyIsDown();
