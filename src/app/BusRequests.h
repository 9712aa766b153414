#pragma once

#include "app/ScriptCommandResult.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// What the program's D-Bus interfaces hand to the running instance.
class BusRequests
{
public:
    using Answer = std::function<void(const ScriptCommandResult&)>;

    virtual ~BusRequests() = default;
    // False where this instance shows no windows (it only answers a command).
    virtual bool activate() = 0;
    virtual bool open(const QList<QUrl>& urls) = 0;
    // False for an action the program does not have.
    virtual bool activateAction(const QString& name, const QVariantList& parameters) = 0;
    // `answer` runs once, on the main thread, when the import has ended (or at once when nothing
    // could be queued).
    virtual void importCommand(const QVariantMap& arguments, Answer answer) = 0;
    virtual ScriptCommandResult exportCommand(const QVariantMap& arguments) = 0;
    // The package of the library the script commands work on; empty when none is open.
    virtual QString commandLibraryPath() = 0;
};
