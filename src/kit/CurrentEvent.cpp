#include "kit/CurrentEvent.h"

#include "foundation/ModifierKeys.h"

#include <QGuiApplication>
#include <QInputEvent>
#include <QList>

namespace {

// One entry per event being delivered that sets or clears the current event; the last is current.
// Each thread has its own: threads with an event loop of their own (the exchange rates', the
// network's) have their timer and queued-call events delivered through the application too.
QList<std::optional<CurrentEvent::Modifiers>>& stack()
{
    thread_local QList<std::optional<CurrentEvent::Modifiers>> entries;
    return entries;
}

// The lock bit of the key state on X11 (LockMask) and in the Wayland keymaps' modifier mask.
constexpr quint32 kNativeLockMask = 0x2;

bool nativeCapsLock(const QKeyEvent* key)
{
    static const bool platformHasLockBit = [] {
        const QString platform = QGuiApplication::platformName();
        return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    }();
    return platformHasLockBit && (key->nativeModifiers() & kNativeLockMask);
}

} // namespace

std::optional<CurrentEvent::Modifiers> CurrentEvent::modifiers()
{
    return stack().isEmpty() ? std::nullopt : stack().last();
}

CurrentEvent::Scope::Scope(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::DeferredDelete:
        stack().append(std::nullopt);
        m_pushed = true;
        return;
    default: break;
    }
    if (!event->isInputEvent())
        return;
    const auto* input = static_cast<const QInputEvent*>(event);
    Modifiers current{input->modifiers(), false};
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        current.capsLock = nativeCapsLock(static_cast<const QKeyEvent*>(event));
    stack().append(current);
    m_pushed = true;
}

CurrentEvent::Scope::~Scope()
{
    if (m_pushed)
        stack().removeLast();
}

// Shift, Option and Command are the foundation's questions, which KitApplication answers from the
// current event; Control and Caps Lock are known only here.
bool qyShiftKeyIsDown()
{
    return zqIsShiftKeyDown();
}

bool qyControlKeyIsDown()
{
    const auto current = CurrentEvent::modifiers();
    return current && current->keys.testFlag(Qt::MetaModifier);
}

bool qyOptionKeyIsDown()
{
    return zqIsOptionKeyDown();
}

bool qyCommandKeyIsDown()
{
    return zqIsCommandKeyDown();
}

bool qyCapsLockKeyIsDown()
{
    const auto current = CurrentEvent::modifiers();
    return current && current->capsLock;
}
