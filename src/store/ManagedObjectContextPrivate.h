#pragma once

#include "store/ManagedObjectContext.h"

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class OperationQueue;
class UndoManager;

// What a save hands to the parent context (and, after it, to the other contexts of the chain): a
// copy of the saved records' values, so that no context reads another context's objects.
struct SaveSnapshot
{
    struct Entry
    {
        const EntityDescription* entity = nullptr;
        qint64 key = 0;
        QVector<QVariant> values; // current values (committed values for a deletion)
        QBitArray changed;        // updates: the changed attributes; inserts: empty (every value held)
        QVector<quint8> origins;  // ChangeOrigin per attribute
        ChangeOrigin deleteOrigin = ChangeOrigin::LocalEdit;
    };
    QList<Entry> inserted;
    QList<Entry> updated;
    QList<Entry> deleted;
    bool reachedStore = false; // the records now have permanent ids
    const ManagedObjectContext* source = nullptr;
};
// Whether an entry changed attribute `index`: an insertion changed every attribute holding a value.
inline bool entryChanged(const SaveSnapshot::Entry& e, int index)
{
    return e.changed.isEmpty() ? !AttributeDescription::isAbsent(e.values.at(index)) : e.changed.testBit(index);
}
// The record's "uid" value, empty when the entity has none.
inline QString uidOf(const EntityDescription& entity, const QVector<QVariant>& values)
{
    const int i = entity.uidIndex();
    return i >= 0 ? values.value(i).toString() : QString();
}

// Fills the keyed fields of one change entry. Keys must come in name order (the entity's
// attributeOrderByName): the key list then needs no sort and the maps grow at their end, which
// matters when a save reports a hundred thousand records.
class ObjectChangeKeys
{
public:
    explicit ObjectChangeKeys(ObjectChange& change) : m_change(change) {}
    ObjectChangeKeys(const ObjectChangeKeys&) = delete;
    ObjectChangeKeys& operator=(const ObjectChangeKeys&) = delete;

    void reserve(int keys)
    {
        m_change.changedKeys.reserve(keys);
        m_change.keyOrigins.reserve(keys);
    }
    // A changed key with its value before and after.
    void add(const QString& key, const QVariant& old, const QVariant& now, ChangeOrigin origin)
    {
        m_change.changedKeys.append(key);
        m_old.emplace_hint(m_old.end(), key, old);
        m_new.emplace_hint(m_new.end(), key, now);
        m_change.keyOrigins.insert(key, origin);
    }
    // A value before only (the values of a deleted record).
    void addOld(const QString& key, const QVariant& old) { m_old.emplace_hint(m_old.end(), key, old); }
    // Hands the maps to the entry; adds nothing after.
    void finish()
    {
        if (!m_old.empty())
            m_change.oldValues = QVariantMap(std::move(m_old));
        if (!m_new.empty())
            m_change.newValues = QVariantMap(std::move(m_new));
    }

private:
    ObjectChange& m_change;
    std::map<QString, QVariant> m_old;
    std::map<QString, QVariant> m_new;
};

using SaveSnapshotPtr = std::shared_ptr<const SaveSnapshot>;

struct ManagedObjectContext::Private
{
    ManagedObjectContext* q = nullptr;
    std::weak_ptr<ManagedObjectContext> self;
    ConcurrencyType type = ConcurrencyType::MainQueue;
    ManagedObjectContextPtr parent;
    PersistentStorePtr store; // the root's
    // The insertions written ahead of the save (writeInsertedAhead()) and the values each was
    // written with, in the order written; the objects of `owned` before `writtenAheadUpTo` were
    // looked at. Declared after the store, which it must not outlive.
    std::unique_ptr<PersistentStore::StreamedWrite> streamed;
    struct WrittenAhead
    {
        qint64 key = 0;
        const EntityDescription* entity = nullptr;
        QVector<QVariant> values;
    };
    std::vector<WrittenAhead> writtenAhead;
    std::size_t writtenAheadUpTo = 0;
    bool streamRefused = false; // the store gave no streamed write: not asked again
    // What will-save observers hand to the store with a save to it (addSideEntryToSave), taken
    // while `savingToStore` is set.
    QList<PersistentStore::SideEntry> sideEntries;
    bool savingToStore = false;
    // Rolls back what was written ahead.
    void dropWrittenAhead();
    std::unique_ptr<OperationQueue> ownQueue;
    OperationQueue* queue = nullptr;
    QString name;

    // Guards the registered objects, their values and the pending set against readers on other
    // threads (child contexts resolving their fetches). The owner's own reads need no lock.
    mutable std::mutex stateLock;
    QHash<qint64, ManagedObject*> objects;
    std::vector<std::unique_ptr<ManagedObject>> owned; // every object ever made here; freed with the context
    QSet<qint64> pending;                              // records with changes relative to the parent
    // Counts every change to the records or the pending set; a save whose will-save observers
    // changed nothing reports the change set it built for them once more.
    quint64 revision = 0;

    // The current change event.
    QList<ManagedObject*> eventObjects;
    QList<ObjectChange> eventRefreshed;
    QList<ObjectChange> eventRemoved;
    bool eventScheduled = false;

    mutable std::mutex childLock;
    QList<std::weak_ptr<ManagedObjectContext>> children;

    mutable std::mutex userInfoLock;
    QVariantMap userInfo;

    UndoManager* undoManager = nullptr;
    std::shared_ptr<UndoManager> ownedUndoManager;
    ChangeOrigin origin = ChangeOrigin::LocalEdit;
    int performDepth = 0;
    bool saving = false;

    // A save of this context asked for from another thread and not begun yet. Children that have
    // handed their changes up wait for it instead of queueing a save each: it will take their
    // changes along, since it runs after their hand-over on the same queue. The fixed cost of a
    // save (the store's transaction, the observers' work) is then paid once for all of them.
    struct QueuedSave
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::optional<StoreError> error;
    };
    std::mutex queuedSaveLock;
    std::shared_ptr<QueuedSave> queuedSave;
    // Saves on this context's queue, joining a queued save (see above); true unless it failed
    // (logged once).
    bool saveJoiningQueued();

    struct Observer
    {
        int token;
        ContextEvent event;
        ChangeObserver block;
    };
    mutable std::mutex observerLock;
    QList<Observer> observers;
    int nextToken = 1;

    // --- called by ManagedObject ---
    // Stores `value` as attribute `index` of `object` and records the change from `old`.
    // `event`: part of the change event (observers, undo); false for silent primitive sets.
    void noteChange(ManagedObject* object, int index, const QVariant& value, const QVariant& old, bool event);
    // noteChange() without an event for each (attribute index, value), under one lock.
    void noteSilentChanges(ManagedObject* object, std::span<const std::pair<int, QVariant>> values);
    void notifyObservers(ManagedObject* object, int index);

    // --- internal ---
    // Stores the value and updates the record's change state; stateLock held.
    void storeValue(ManagedObject* object, int index, const QVariant& value);
    void scheduleEvent();
    void registerObject(ManagedObject* object);
    // `values` empty: every attribute absent.
    ManagedObject* makeObject(const EntityDescription& entity, qint64 key, const QVector<QVariant>& values,
                              bool permanent);
    // The object registered here for `key` when it is a record of `entity` (or of an entity below
    // it). Keys are unique across entities in one store, so another entity under the key means that
    // something else wrote the file (a second process on the same database): such an object is
    // never handed out as the record asked for, since its values are laid out for its own entity.
    // `conflict` tells that case (logged) from an unknown key.
    struct Registered
    {
        ManagedObject* object = nullptr;
        bool conflict = false;
    };
    Registered registered(qint64 key, const EntityDescription& entity) const;
    // Logs that record `key` is `here` in this context (or a parent) and `asked` in what came in.
    void logEntityConflict(qint64 key, const EntityDescription& here, const EntityDescription& asked,
                           QStringView what) const;
    // Values of a record as the parents see it: nullopt when no parent has it registered; a
    // deleted record answers `deleted`.
    struct Resolved
    {
        const EntityDescription* entity = nullptr; // the parent's object's
        QVector<QVariant> values;
        bool deleted = false;
        bool permanent = false;
    };
    std::optional<Resolved> resolveInParents(qint64 key) const;
    // The object for the key here, from the parents or from the store; nullptr when there is none.
    StoreResult<ManagedObject*> materialize(const EntityDescription& entity, qint64 key);

    struct OverlayEntry
    {
        const EntityDescription* entity = nullptr;
        QVector<QVariant> values;
        bool deleted = false;
        bool permanent = false;
    };
    // Unsaved records of this context and its parents whose entity is `entity` (or below it).
    QHash<qint64, OverlayEntry> overlay(const EntityDescription& entity, bool subentities) const;

    // The keyed fields of the previous inserted record's entry. Records inserted together mostly
    // hold values for the same keys with the same origins; their entries then share the key
    // list, the (absent) old values and the origins instead of each holding a copy.
    struct InsertionKeys
    {
        QStringList keys;
        QVariantMap absentOld;
        QHash<QString, ChangeOrigin> origins;
    };
    // Fills the entry of a record inserted in this context: every key holding a value, absent before.
    static void describeInsertion(ObjectChange& c, const ManagedObject& o, InsertionKeys& previous);
    ChangeSet saveChangeSet() const;
    // The objects of the pending records in key order (the order they were made in).
    std::vector<ManagedObject*> pendingObjectsByKey() const;
    SaveSnapshotPtr makeSnapshot(const std::vector<ManagedObject*>& saved) const;
    // `saved`: pendingObjectsByKey() at the time of the snapshot.
    void commitSaved(const std::vector<ManagedObject*>& saved, bool reachedStore);
    void acceptChildSave(const SaveSnapshotPtr& snapshot);
    // Takes in a save made above (or, from saveDirectlyToStore, below) this context; passes it on
    // to the children but `except`.
    void mergeFromParent(const SaveSnapshotPtr& snapshot, const ManagedObjectContext* except = nullptr);
    // `direct`: a child writes to the store itself (saveDirectlyToStore) instead of to its parent.
    StoreResult<void> save(bool direct);
    // Through the write begun ahead when there is one (finishing it), else in one transaction.
    StoreResult<void> writeToStore(const SaveSnapshot& snapshot);
    // False (and an InvalidRequest error) when a record of `saved` this context updates or deletes
    // is still an unsaved insertion of an ancestor.
    StoreResult<void> recordsToChangeAreStored(const std::vector<ManagedObject*>& saved) const;
    void propagate(const SaveSnapshotPtr& snapshot, const ManagedObjectContext* except);
    // A save of the parent's for this context to take in, in the order saved. The saves that come
    // in before the queued merge runs are merged by it, one after the other, so that a parent
    // passing many saves on (the main context during an import) queues one operation here, not
    // one a save.
    void takeFromParent(const SaveSnapshotPtr& snapshot);
    void mergeTakenFromParent();
    std::mutex fromParentLock;
    std::vector<SaveSnapshotPtr> fromParent;
    bool fromParentQueued = false;
    void post(ContextEvent event, const ChangeSet& changes);
    bool hasObservers(ContextEvent event) const;
    void deleteObject(ManagedObject* object, bool withUndo);
    // Files `action` with the undo manager (when there is one and it records), to run on this
    // context if it still exists.
    void registerUndo(std::function<void(Private&)> action);
    bool recordsUndo() const;
    void undeleteObject(ManagedObject* object);
};
