#pragma once

#include <QString>

#include <source_location>

// The non-fatal assertion of the class-based code: one warning entry in the form
// "<message>\n\n\tExpr:  <expression>\n\tFile:  <<file>:<line>>\n\tFunc:  <function>\n\tStack: <stack>",
// then execution goes on.
void warnAssertionFailed(const QString& message, const char* expression,
                         std::source_location loc = std::source_location::current());

// The call stack of the caller as text, one frame a line.
QString callStack();

// Checks `condition`; when it fails, logs `message` with the condition's own text as the expression.
// The message is only evaluated when the condition fails.
#define SOFT_ASSERT(condition, message)                                                                                \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            warnAssertionFailed((message), #condition);                                                                \
    } while (false)
