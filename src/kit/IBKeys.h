#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QEvent;
class QObject;

// Extra settings that an interface definition gives a view or menu by key (a dynamic property in
// a .ui file). Each class lists the keys it takes in a table of entries; an entry names one key
// or a list of alternative keys.
struct IBKeyEntry
{
    QStringList names;
    std::function<void(const QVariant&)> handler;
};

// Runs the handler of the first entry one of whose names equals `key`, case ignored (the .ui
// files are written by hand, "fixRight" and "fixright" mean the same). False when no entry matches.
bool handleIBKey(const QString& key, const QVariant& value, const QList<IBKeyEntry>& table);

// The keys of a view or menu that translates itself: "localize" sets `flag`; "localizeprefix" or
// "prefix" set it and store `prefix`.
QList<IBKeyEntry> localizationKeys(bool& flag, QString& prefix);

// The key and value of a dynamic property that was just set on `object`, when `event` tells of
// one; the way a class picks up the keys of its .ui file in event(). False for any other event.
bool dynamicPropertyKey(QObject* object, QEvent* event, QString& key, QVariant& value);
