#pragma once

#include "foundation/DomainError.h"
#include "foundation/PlatformException.h"

#include <JavaScriptCore/JavaScript.h>

#include <QString>

#include <functional>

// The engine hands an exception back through the out-parameter of each call rather than throwing
// it. The host raises it as the platform's exception at that boundary, so that the exception
// bridge turns it into an error value.
namespace scriptexception {

// The exception name of a script error: its `name` ("TypeError", "Error"); "JSException" for a
// thrown value that is no error object.
inline const QString kPlainName = QStringLiteral("JSException");

// The exception value as the platform's exception: the script error's name, its text (what
// String(exception) gives, "unknown error" without one) as reason and localised description, and
// its line and stack when it has them.
PlatformException fromValue(JSContextRef context, JSValueRef exception);

// Makes one call into the engine inside the exception bridge: `call` gets the out-parameter the
// engine leaves an exception in. Returns the call's result; null when it raised, and then the
// exception as `*error`.
JSValueRef callEngine(JSContextRef context, const std::function<JSValueRef(JSValueRef* exception)>& call,
                      DomainError* error);

// The text an error of callEngine() is shown and logged with.
QString text(const DomainError& error);

} // namespace scriptexception
