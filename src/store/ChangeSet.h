#pragma once

#include "store/ObjectID.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ManagedObject;

// Who made a change: the user or the program on this computer, an import, or the sync engine
// merging in changes of other computers. Set on the context that makes the change; it travels with
// the change through child saves up to the store.
enum class ChangeOrigin : quint8 { LocalEdit, Import, Merge };

QString changeOriginName(ChangeOrigin origin);

// One record in a change set.
struct ObjectChange
{
    // The record in the context that reports the change. Valid during the callback; a deleted
    // record stays readable until its context is destroyed.
    ManagedObject* object = nullptr;
    ObjectID objectID;
    QString entityName;
    QString uid;             // the record's "uid" value when it has one
    QStringList changedKeys; // sorted; for an insertion every key that holds a value
    QVariantMap oldValues;   // key -> value before (an invalid QVariant: absent); for a deletion every value
    QVariantMap newValues;   // key -> value after; empty for a deletion
    ChangeOrigin origin = ChangeOrigin::LocalEdit; // origin of the latest change of the record
    QHash<QString, ChangeOrigin> keyOrigins;       // origin per changed key
};

// What one save or one change event did.
//   will-save: the context's pending changes relative to its parent (observers may still change records);
//   did-save: the same after the save succeeded;
//   objects-did-change: the changes of one event (edits since the last event, or one merged child
//   save), with the previous values of that event, and the records refreshed by a sibling's save.
struct ChangeSet
{
    // The origin shared by every change; LocalEdit when they differ (see mixedOrigins).
    ChangeOrigin origin = ChangeOrigin::LocalEdit;
    bool mixedOrigins = false;
    // Objects-did-change only: the event holds records another context's save already stored (the
    // refreshed ones, and those removed by it among the deleted), which no save of this context
    // reports again.
    bool storedElsewhere = false;
    QList<ObjectChange> inserted;
    QList<ObjectChange> updated;
    QList<ObjectChange> deleted;
    QList<ObjectChange> refreshed;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && refreshed.isEmpty(); }
    int size() const { return int(inserted.size() + updated.size() + deleted.size() + refreshed.size()); }
    // Sets origin and mixedOrigins from the entries' origins and key origins.
    void summarizeOrigins();
    // The entry of a record in any of the lists, nullptr when absent.
    const ObjectChange* find(const ObjectID& id) const;
};

enum class ContextEvent { WillSave, DidSave, ObjectsDidChange };

Q_DECLARE_METATYPE(ChangeSet)
