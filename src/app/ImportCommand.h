#pragma once

#include "app/ImportSessionOptions.h"
#include "app/ScriptCommandResult.h"

#include <QVariantMap>

#include <functional>

class ShellImport;

// The import command of scripts: one item ("" the payload) of a "type" ("url", "path", "json",
// "mail", "html"; default "url") for the import of the open library. The answer says what the
// item came to once its import has ended: a JSON object with "imported" (the uids of the
// documents made), "duplicates" (files the library had already) and "errors" (why the others were
// refused); or, at once, why nothing could be queued.
class ImportCommand
{
public:
    using Answer = std::function<void(const ScriptCommandResult&)>;
    // `answer` runs exactly once, on the main thread.
    static void perform(const QVariantMap& arguments, ShellImport* import, Answer answer);
    // The answer to a batch that ended: a failure when it made nothing and refused something.
    static ScriptCommandResult answerFor(const ImportOutcome& outcome);
};
