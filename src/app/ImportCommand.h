#pragma once

#include "app/ScriptCommandResult.h"

#include <QVariantMap>

class ShellImport;

// The import command of scripts: one item ("" the payload) of a "type" ("url", "path", "json",
// "mail", "html"; default "url") for the import of the open library. The answer is the text form
// of the arguments, or why nothing was queued.
class ImportCommand
{
public:
    static ScriptCommandResult perform(const QVariantMap& arguments, ShellImport* import);
};
