#pragma once

#include <QString>

// The answer of a script command: its text, or the reason it failed.
struct ScriptCommandResult
{
    bool ok = true;
    QString text;

    static ScriptCommandResult success(const QString& text) { return {true, text}; }
    static ScriptCommandResult failure(const QString& reason) { return {false, reason}; }
};
