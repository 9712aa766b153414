#pragma once

#include "app/ScriptCommandResult.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

// What the program's D-Bus interfaces hand to the running instance.
class BusRequests
{
public:
    virtual ~BusRequests() = default;
    virtual void activate() = 0;
    virtual void open(const QList<QUrl>& urls) = 0;
    // False for an action the program does not have.
    virtual bool activateAction(const QString& name, const QVariantList& parameters) = 0;
    virtual ScriptCommandResult importCommand(const QVariantMap& arguments) = 0;
    virtual ScriptCommandResult exportCommand(const QVariantMap& arguments) = 0;
};
