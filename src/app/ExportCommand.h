#pragma once

#include "app/ScriptCommandResult.h"

#include <QVariantMap>

class ManagedObjectContext;

// The export command of scripts: the records of one entity of the open library as JSON (or an XML
// property list), optionally written to a file. The arguments come from outside: the entity must
// be one of the four record kinds, the date attribute a date attribute of documents, and the
// bounds dates; they reach the store as bound values, never as text of the query.
//
// Arguments: "" (entity, default "DocumentSchema"), "paid", "confirmed", "mark" (flags),
// "dateType" (default "date"), "from", "to" (ISO dates, inclusive), "format" ("plist" or JSON),
// "file" (a path or file URL to write the output to).
class ExportCommand
{
public:
    // Set (true) by a process that ends with its answer: the files' addresses on the library's
    // local server would be dead by the time anyone reads them, so they are left out.
    static inline const QString kWithoutServerUrls = QStringLiteral("withoutServerUrls");

    static ScriptCommandResult perform(const QVariantMap& arguments, ManagedObjectContext* moc);
};
