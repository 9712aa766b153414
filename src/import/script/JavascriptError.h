#pragma once

#include <QString>

// The error of a script call: the engine failed (an exception, a missing entry function, a null
// or undefined result, a call that could not be made), or the script rejected the call.
struct JavascriptError
{
    enum class Kind { Error, Reject };

    Kind kind = Kind::Error;
    QString text;

    static JavascriptError error(const QString& text) { return {Kind::Error, text}; }
    static JavascriptError reject(const QString& text) { return {Kind::Reject, text}; }

    // The case and its text, as log lines show it: error("…") or reject("…").
    QString description() const
    {
        return (kind == Kind::Error ? QStringLiteral("error(\"") : QStringLiteral("reject(\"")) + text
               + QStringLiteral("\")");
    }
    bool operator==(const JavascriptError&) const = default;
};
