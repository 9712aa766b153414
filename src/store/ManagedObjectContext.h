#pragma once

#include "store/ChangeSet.h"
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectModel.h"
#include "store/PersistentStore.h"
#include "store/StoreError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class UndoManager;
class ManagedObjectContext;
using ManagedObjectContextPtr = std::shared_ptr<ManagedObjectContext>;

// A scratch pad of records over a store, bound to one queue: the main context to the main thread,
// a private context to a serial queue of its own. A child context's save moves its changes into
// its parent; the root's save writes them to the store in one transaction.
//
// Records belong to their context and are touched only on its queue (inside perform() /
// performAndWait(), or on the main thread for a main context). The synchronous helpers (zqFetch,
// zqCount, zqSave...) may be called from any thread: they hop onto the queue and wait.
//
// Each context keeps one object per record (identity map); the objects live as long as the context.
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext>
{
public:
    enum class ConcurrencyType { MainQueue, PrivateQueue };

    // A root context over a store.
    static ManagedObjectContextPtr create(ConcurrencyType type, PersistentStorePtr store);
    // A child context; its saves go to `parent`.
    static ManagedObjectContextPtr create(ConcurrencyType type, const ManagedObjectContextPtr& parent);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    // A new private child of this context (no undo manager).
    ManagedObjectContextPtr zqPrivateMOC();

    ConcurrencyType concurrencyType() const;
    ManagedObjectContextPtr parent() const;
    const PersistentStorePtr& persistentStore() const;
    const ManagedObjectModel& model() const;
    QString name() const;
    void setName(const QString& name);

    // Runs `block` on the context's queue: later, or now and waiting for it. A private context
    // runs a waited-for block on the calling thread while it holds the context's queue, so a
    // block started from the main thread may use the main context (a child saving into it).
    // Edits made in a block end their change event when the outermost block returns.
    void perform(std::function<void()> block);
    void performAndWait(const std::function<void()>& block);
    bool isOnQueue() const;

    // --- Records (on the context's queue) ---

    // A new record of the entity (its registered class), defaults filled by awakeFromInsert().
    // nullptr and a logged error for an unknown or abstract entity.
    ManagedObject* insertNewObject(const QString& entityName);
    // The same, with `initialValues` stored (as setPrimitiveValue() does) before awakeFromInsert(),
    // whose defaults then leave those keys alone: a record whose identity is known already (one
    // read from another computer) does not have a new one made for it first.
    ManagedObject* insertNewObject(const QString& entityName, const QVariantMap& initialValues);
    template <class T>
    T* insertNewObject(const QString& entityName)
    {
        return dynamic_cast<T*>(insertNewObject(entityName));
    }
    // Room for `count` more records made or inserted here, for work that knows about how many it
    // will insert (a rebuild), so that the context's tables do not grow step by step.
    void reserveForInserts(qsizetype count);
    // For a context whose next save writes to the store (a root's save, or saveDirectlyToStore())
    // after making many new records (a rebuild): the records inserted here since the last call are
    // written into the store now, on a queue of the store's, in a transaction that the save then
    // finishes, so that the writing overlaps the making of the next records. The save writes again
    // what changed since and removes what went, so the store ends as the save alone would leave
    // it; until then nobody else sees these rows, and a save to the parent instead drops them, as
    // does the context's end without a save. Does nothing when the store gives no such write.
    void writeInsertedAhead();
    // Removes the record from the store at the next save (soft deletion is the `deleted_` attribute,
    // not this).
    void deleteObject(ManagedObject* object);
    ManagedObject* objectRegisteredForID(const ObjectID& id) const;
    // The registered object, or one made from the parents' or the store's record; a success
    // holding nullptr when there is none, a failure when the store cannot be read.
    [[nodiscard]] StoreResult<ManagedObject*> existingObjectWithID(const ObjectID& id);
    QList<ManagedObject*> registeredObjects() const;
    QList<ManagedObject*> insertedObjects() const;
    QList<ManagedObject*> updatedObjects() const;
    QList<ManagedObject*> deletedObjects() const;
    bool hasChanges() const;

    // Ends the current change event: posts objects-did-change for the edits since the last event.
    // A main context does this by itself once control returns to the event loop; saves do it first.
    void processPendingChanges();
    // Drops the unsaved changes of the record (mergeChanges false) or keeps them over the parent's
    // current values (true).
    void refreshObject(ManagedObject* object, bool mergeChanges);
    // Drops all unsaved changes.
    void rollback();

    [[nodiscard]] StoreResult<QList<ManagedObject*>> executeFetchRequest(const FetchRequest& request);
    // The values of the attributes named by `keys` of the records executeFetchRequest() finds, in
    // its order, each as value() reads it (an absent value is its attribute's absent value) and
    // each list indexed like `keys`, without making objects where the store's rows do: for a list
    // of many records that shows a few of their values. Records registered here answer their own
    // values; unsaved changes take part as in executeFetchRequest(). `storeKeys`, when given, gets
    // each record's store key (the last term of every order) beside its values.
    [[nodiscard]] StoreResult<QList<QVector<QVariant>>>
    executeValuesFetch(const FetchRequest& request, const QStringList& keys, QVector<qint64>* storeKeys = nullptr);
    [[nodiscard]] StoreResult<qint64> countForFetchRequest(const FetchRequest& request);
    // Pushes the changes to the parent (a child) or writes them to the store (the root).
    [[nodiscard]] StoreResult<void> save();
    // For a will-save observer: the entry goes into the store in the transaction of the save under
    // way (see PersistentStore::SideEntry), and so is in the file exactly when the save is. False,
    // and nothing kept, when no save that writes to the store is under way here.
    bool addSideEntryToSave(PersistentStore::SideEntry entry);
    // A child's save that skips the parents: the changes go straight into the store in one
    // transaction, as a root save writes them, and become committed with permanent ids here. Made
    // for bulk writes that nobody above has loaded (a rebuild writing a hundred thousand records):
    // handing them up would make every ancestor hold and report each of them. Afterwards each
    // ancestor, from the parent up, takes the save in on its own queue (waited for) as it would a
    // root save: its registered records get the new values (its own unsaved edits kept), deleted
    // ones go, unregistered ones stay unloaded; its other children are told as after any save.
    // The same events as save() in this context. Refused (InvalidRequest, nothing written or
    // changed) when a record updated or deleted here is only an ancestor's unsaved insertion.
    // On a root context this is save().
    [[nodiscard]] StoreResult<void> saveDirectlyToStore();

    // --- Synchronous helpers (any thread; errors logged through handleError) ---

    QList<ManagedObject*> zqFetch(const QString& entityName, const PredicatePtr& predicate = {});
    // `setupBlock` receives the new request on the caller's thread before the fetch.
    QList<ManagedObject*> zqFetch(const QString& entityName, const std::function<void(FetchRequest&)>& setupBlock);
    QList<ManagedObject*> zqFetchRequest(const FetchRequest& request);
    // Sub-entities not included; 0 on error.
    qint64 zqCount(const QString& entityName, const PredicatePtr& predicate = {});
    // Saves when there are changes; true unless a save was tried and failed. These helpers log
    // the failure themselves, so a caller may leave the answer alone; one that must know the save
    // went through checks it, or calls save().
    bool zqSaveAndHandleError();
    bool zqPerformAndSave(const std::function<void()>& block);
    // Saves this context and then its parent. The parent is not saved when this context's save
    // failed; the result says whether both succeeded. Called off the parent's queue, the parent's
    // save may be one that other children asked for too (it holds their changes and this one's).
    bool zqSaveToParent();

    // Logs "CoreData Error: " + description at warning level, then the detailed errors or the user info.
    static void handleError(const StoreError& error);

    // --- User info, undo, origin ---

    QVariant userInfoValue(const QString& key) const;
    void setUserInfoValue(const QString& key, const QVariant& value);
    QVariantMap userInfo() const;

    // Not owned; nullptr for none. Only used on the context's queue.
    UndoManager* undoManager() const;
    void setUndoManager(UndoManager* undoManager);
    // The same, the context keeping the manager alive.
    void setUndoManager(std::shared_ptr<UndoManager> undoManager);

    // The origin given to changes made in this context from now on (LocalEdit by default).
    ChangeOrigin changeOrigin() const;
    void setChangeOrigin(ChangeOrigin origin);

    // --- Observers, called on the context's queue ---
    // Change sets are only made while someone observes the event.
    using ChangeObserver = std::function<void(ManagedObjectContext& context, const ChangeSet& changes)>;
    int addObserver(ContextEvent event, ChangeObserver observer);
    void removeObserver(int token);

    struct Private;

private:
    ManagedObjectContext();
    friend class ManagedObject;
    std::unique_ptr<Private> d;
};
