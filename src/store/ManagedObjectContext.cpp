#include "store/ManagedObjectContext.h"

#include "store/BoundPredicate.h"
#include "store/ManagedObjectContextPrivate.h"
#include "store/RecordOrder.h"
#include "store/StorageValue.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"
#include "foundation/UndoManager.h"

#include <QDebug>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

ObjectChange describe(ManagedObject* object, const EntityDescription& entity, qint64 key, bool permanent)
{
    ObjectChange c;
    c.object = object;
    c.objectID = ObjectID(&entity, key, !permanent);
    c.entityName = entity.name();
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

ManagedObjectContext::ManagedObjectContext() : d(std::make_unique<Private>())
{
    d->q = this;
}

ManagedObjectContext::~ManagedObjectContext()
{
    // Operations still queued hold weak references only; the queue's destructor waits for the
    // running one. When that is the operation releasing this context, the queue must not wait for
    // itself: it is handed to the main loop to go once the operation has ended.
    if (d->ownQueue && d->ownQueue->isCurrentQueue()) {
        std::shared_ptr<OperationQueue> queue(d->ownQueue.release());
        zqRunOnMainAsync([queue] {});
    }
    d->ownQueue.reset();
}

ManagedObjectContextPtr ManagedObjectContext::create(ConcurrencyType type, PersistentStorePtr store)
{
    ManagedObjectContextPtr context(new ManagedObjectContext);
    context->d->self = context;
    context->d->type = type;
    context->d->store = std::move(store);
    if (type == ConcurrencyType::MainQueue) {
        context->d->queue = OperationQueue::mainQueue();
    } else {
        context->d->ownQueue = std::make_unique<OperationQueue>(QStringLiteral("store context"), 1);
        context->d->queue = context->d->ownQueue.get();
    }
    return context;
}

ManagedObjectContextPtr ManagedObjectContext::create(ConcurrencyType type, const ManagedObjectContextPtr& parent)
{
    ManagedObjectContextPtr context = create(type, parent->d->store);
    context->d->parent = parent;
    std::lock_guard guard(parent->d->childLock);
    parent->d->children.removeIf([](const std::weak_ptr<ManagedObjectContext>& w) { return w.expired(); });
    parent->d->children.append(context);
    return context;
}

ManagedObjectContextPtr ManagedObjectContext::zqPrivateMOC()
{
    return create(ConcurrencyType::PrivateQueue, shared_from_this());
}

ManagedObjectContext::ConcurrencyType ManagedObjectContext::concurrencyType() const
{
    return d->type;
}

ManagedObjectContextPtr ManagedObjectContext::parent() const
{
    return d->parent;
}

const PersistentStorePtr& ManagedObjectContext::persistentStore() const
{
    return d->store;
}

const ManagedObjectModel& ManagedObjectContext::model() const
{
    return d->store->model();
}

QString ManagedObjectContext::name() const
{
    return d->name;
}

void ManagedObjectContext::setName(const QString& name)
{
    d->name = name;
}

// ---------------------------------------------------------------------------------------------
// Queue

namespace {

// The contexts whose queue the current thread holds, innermost last.
thread_local std::vector<const ManagedObjectContext*> t_runningContexts;

struct RunningMark
{
    explicit RunningMark(const ManagedObjectContext* c) { t_runningContexts.push_back(c); }
    ~RunningMark() { t_runningContexts.pop_back(); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};

// Holds a serial queue for a thread that is not one of its workers: an operation on the queue
// waits until that thread has finished, so nothing else runs on the queue meanwhile.
struct QueueGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool acquired = false;
    bool released = false;
};

} // namespace

void ManagedObjectContext::perform(std::function<void()> block)
{
    std::weak_ptr<ManagedObjectContext> weak = d->self;
    d->queue->addOperation([weak, block = std::move(block)] {
        if (auto self = weak.lock()) {
            RunningMark mark(self.get());
            ++self->d->performDepth;
            block();
            --self->d->performDepth;
            if (self->d->performDepth == 0)
                self->processPendingChanges();
        }
    });
}

void ManagedObjectContext::performAndWait(const std::function<void()>& block)
{
    auto run = [this, &block] {
        RunningMark mark(this);
        ++d->performDepth;
        try {
            block();
        } catch (...) {
            --d->performDepth;
            throw;
        }
        --d->performDepth;
        if (d->performDepth == 0 && d->type == ConcurrencyType::PrivateQueue)
            processPendingChanges();
    };
    if (isOnQueue()) {
        run();
        return;
    }
    if (d->type == ConcurrencyType::MainQueue) {
        d->queue->addOperationAndWait(run);
        return;
    }
    // A private context runs the block on the calling thread while its queue is held, so that
    // work the block hands to the caller's own context (a child saving into the main context
    // from the main thread) runs where it belongs instead of waiting for a blocked thread.
    auto gate = std::make_shared<QueueGate>();
    d->queue->addOperation([gate] {
        std::unique_lock lock(gate->lock);
        gate->acquired = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->released; });
    });
    {
        std::unique_lock lock(gate->lock);
        gate->changed.wait(lock, [&] { return gate->acquired; });
    }
    auto release = [&] {
        std::lock_guard lock(gate->lock);
        gate->released = true;
        gate->changed.notify_all();
    };
    try {
        run();
    } catch (...) {
        release();
        throw;
    }
    release();
}

bool ManagedObjectContext::isOnQueue() const
{
    if (d->type == ConcurrencyType::MainQueue && isMainThread())
        return true;
    return std::find(t_runningContexts.begin(), t_runningContexts.end(), this) != t_runningContexts.end();
}

// ---------------------------------------------------------------------------------------------
// Records

void ManagedObjectContext::Private::registerObject(ManagedObject* object)
{
    object->m_context = q;
    std::lock_guard guard(stateLock);
    objects.insert(object->m_key, object);
}

ManagedObject* ManagedObjectContext::Private::makeObject(const EntityDescription& entity, qint64 key,
                                                         const QVector<QVariant>& values, bool permanent)
{
    std::unique_ptr<ManagedObject> object = ManagedObject::make(entity);
    object->m_key = key;
    object->m_permanent = permanent;
    if (!values.isEmpty()) {
        object->m_values = values;
        object->m_committed = values;
    }
    ManagedObject* raw = object.get();
    ++revision;
    owned.push_back(std::move(object));
    registerObject(raw);
    return raw;
}

void ManagedObjectContext::reserveForInserts(qsizetype count)
{
    if (count <= 0)
        return;
    d->owned.reserve(d->owned.size() + std::size_t(count));
    d->writtenAhead.reserve(d->writtenAhead.size() + std::size_t(count));
    std::lock_guard guard(d->stateLock);
    d->objects.reserve(d->objects.size() + count);
    d->pending.reserve(d->pending.size() + count);
}

ManagedObject* ManagedObjectContext::insertNewObject(const QString& entityName)
{
    return insertNewObject(entityName, QVariantMap());
}

ManagedObject* ManagedObjectContext::insertNewObject(const QString& entityName, const QVariantMap& initialValues)
{
    const EntityDescription* entity = model().entity(entityName);
    if (!entity || entity->isAbstract()) {
        MuraLogger::error(QStringLiteral("Cannot insert a record of the %1 entity '%2'")
                              .arg(entity ? QStringLiteral("abstract") : QStringLiteral("unknown"), entityName));
        return nullptr;
    }
    ManagedObject* object = d->makeObject(*entity, d->store->newKey(), {}, false);
    object->m_inserted = true;
    object->m_insertedInEvent = true;
    {
        std::lock_guard guard(d->stateLock);
        d->pending.insert(object->m_key);
    }
    if (!object->m_inEvent) {
        object->m_inEvent = true;
        d->eventObjects.append(object);
    }
    d->scheduleEvent();
    d->registerUndo([object](Private& ctx) { ctx.deleteObject(object, true); });
    for (auto it = initialValues.cbegin(); it != initialValues.cend(); ++it)
        object->setPrimitiveValue(it.key(), it.value());
    object->awakeFromInsert();
    return object;
}

void ManagedObjectContext::deleteObject(ManagedObject* object)
{
    if (!object || object->m_context != this || object->m_deleted)
        return;
    d->deleteObject(object, true);
}

void ManagedObjectContext::Private::deleteObject(ManagedObject* object, bool withUndo)
{
    {
        std::lock_guard guard(stateLock);
        ++revision;
        object->m_deleted = true;
        object->m_deleteOrigin = origin;
        if (object->m_inserted) {
            // Never reached the parent: it simply goes away.
            pending.remove(object->m_key);
            objects.remove(object->m_key);
        } else {
            pending.insert(object->m_key);
        }
    }
    if (!object->m_inEvent) {
        object->m_inEvent = true;
        eventObjects.append(object);
    }
    scheduleEvent();
    if (withUndo)
        registerUndo([object](Private& ctx) { ctx.undeleteObject(object); });
}

void ManagedObjectContext::Private::undeleteObject(ManagedObject* object)
{
    if (!object->m_deleted)
        return;
    {
        std::lock_guard guard(stateLock);
        ++revision;
        object->m_deleted = false;
        objects.insert(object->m_key, object);
        const bool changed = object->m_inserted || object->anyDirty();
        if (changed)
            pending.insert(object->m_key);
        else
            pending.remove(object->m_key);
    }
    if (!object->m_inEvent) {
        object->m_inEvent = true;
        eventObjects.append(object);
    }
    scheduleEvent();
    registerUndo([object](Private& ctx) { ctx.deleteObject(object, true); });
}

bool ManagedObjectContext::Private::recordsUndo() const
{
    return undoManager && undoManager->isUndoRegistrationEnabled();
}

void ManagedObjectContext::Private::registerUndo(std::function<void(Private&)> action)
{
    if (!recordsUndo())
        return;
    std::weak_ptr<ManagedObjectContext> weak = self;
    undoManager->registerUndo([weak, action = std::move(action)] {
        if (auto ctx = weak.lock())
            action(*ctx->d);
    });
}

void ManagedObjectContext::Private::noteChange(ManagedObject* object, int index, const QVariant& value,
                                               const QVariant& old, bool event)
{
    const AttributeDescription& a = object->m_entity->attributeAt(index);
    {
        std::lock_guard guard(stateLock);
        storeValue(object, index, value);
    }
    if (!event)
        return;
    if (!object->m_insertedInEvent && !object->m_eventOld.contains(index))
        object->m_eventOld.insert(index, old);
    if (!object->m_inEvent) {
        object->m_inEvent = true;
        eventObjects.append(object);
    }
    scheduleEvent();
    if (recordsUndo()) // the action holds a copy of the old value: made only when it is kept
        registerUndo([object, key = a.name(), old](Private&) { object->setValue(key, old); });
}

void ManagedObjectContext::Private::noteSilentChanges(ManagedObject* object,
                                                      std::span<const std::pair<int, QVariant>> values)
{
    std::lock_guard guard(stateLock);
    for (const auto& [index, value] : values)
        storeValue(object, index, value);
}

void ManagedObjectContext::Private::storeValue(ManagedObject* object, int index, const QVariant& value)
{
    ++revision;
    object->m_values[index] = value;
    object->setOrigin(index, origin);
    if (object->m_inserted) // pending already, every value new to the parent
        return;
    const QVariant& committed = object->m_committed.at(index);
    object->setDirty(index, !storagevalue::sameValue(object->m_entity->attributeAt(index), value, committed));
    if (object->m_deleted || object->anyDirty())
        pending.insert(object->m_key);
    else
        pending.remove(object->m_key);
}

void ManagedObjectContext::Private::notifyObservers(ManagedObject* object, int index)
{
    const auto observers = object->m_observers; // a copy: observers may add or remove observers
    if (!observers)
        return;
    const QString& key = object->m_entity->attributeAt(index).name();
    for (const auto& entry : *observers)
        if (entry.index < 0 || entry.index == index)
            entry.observer(*object, key);
}

void ManagedObjectContext::Private::scheduleEvent()
{
    // A main context ends its change event when control returns to the event loop; private
    // contexts end theirs at the end of each perform block.
    if (type != ConcurrencyType::MainQueue || eventScheduled)
        return;
    eventScheduled = true;
    std::weak_ptr<ManagedObjectContext> weak = self;
    zqRunOnMainAsync([weak] {
        if (auto ctx = weak.lock())
            if (ctx->d->eventScheduled)
                ctx->processPendingChanges();
    });
}

ManagedObject* ManagedObjectContext::objectRegisteredForID(const ObjectID& id) const
{
    if (!id.entity())
        return d->objects.value(id.key(), nullptr);
    return d->registered(id.key(), *id.entity()).object;
}

ManagedObjectContext::Private::Registered
ManagedObjectContext::Private::registered(qint64 key, const EntityDescription& entity) const
{
    ManagedObject* o = objects.value(key, nullptr);
    if (!o || o->m_entity->isKindOfEntity(entity))
        return {o, false};
    logEntityConflict(key, *o->m_entity, entity, u"asked for");
    return {nullptr, true};
}

void ManagedObjectContext::Private::logEntityConflict(qint64 key, const EntityDescription& here,
                                                      const EntityDescription& asked, QStringView what) const
{
    MuraLogger::error(QStringLiteral("#store Record %1 is a %2 in context '%3' and a %4 in what it was %5; not "
                                     "taken (was the store file written by another process?)")
                          .arg(QString::number(key), here.name(), name, asked.name(), what.toString()));
}

std::optional<ManagedObjectContext::Private::Resolved> ManagedObjectContext::Private::resolveInParents(qint64 key) const
{
    for (ManagedObjectContext* p = parent.get(); p; p = p->d->parent.get()) {
        std::lock_guard guard(p->d->stateLock);
        if (ManagedObject* o = p->d->objects.value(key)) {
            Resolved r;
            r.entity = o->m_entity;
            r.values = o->m_values;
            r.deleted = o->m_deleted;
            r.permanent = o->m_permanent;
            return r;
        }
    }
    return std::nullopt;
}

StoreResult<ManagedObject*> ManagedObjectContext::Private::materialize(const EntityDescription& entity, qint64 key)
{
    if (const Registered here = registered(key, entity); here.object || here.conflict)
        return here.object;
    if (auto resolved = resolveInParents(key)) {
        if (resolved->deleted)
            return nullptr;
        if (!resolved->entity->isKindOfEntity(entity)) {
            logEntityConflict(key, *resolved->entity, entity, u"asked for");
            return nullptr;
        }
        // The parent's entity, not the one asked for: that may be an abstract one above it, and
        // the values are laid out for the parent's.
        return makeObject(*resolved->entity, key, resolved->values, resolved->permanent);
    }
    for (const EntityDescription* e : entity.concreteEntities()) {
        auto row = store->fetchRow(*e, key);
        if (!row)
            return Failure{row.error()};
        if (*row) {
            ManagedObject* o = makeObject(*(*row)->entity, key, (*row)->values, true);
            o->awakeFromFetch();
            return o;
        }
    }
    return nullptr;
}

StoreResult<ManagedObject*> ManagedObjectContext::existingObjectWithID(const ObjectID& id)
{
    if (id.isNull() || !id.entity())
        return nullptr;
    return d->materialize(*id.entity(), id.key());
}

QList<ManagedObject*> ManagedObjectContext::registeredObjects() const
{
    return d->objects.values();
}

QList<ManagedObject*> ManagedObjectContext::insertedObjects() const
{
    QList<ManagedObject*> list;
    for (qint64 key : d->pending)
        if (ManagedObject* o = d->objects.value(key); o && o->m_inserted && !o->m_deleted)
            list.append(o);
    return list;
}

QList<ManagedObject*> ManagedObjectContext::updatedObjects() const
{
    QList<ManagedObject*> list;
    for (qint64 key : d->pending)
        if (ManagedObject* o = d->objects.value(key); o && o->isUpdated())
            list.append(o);
    return list;
}

QList<ManagedObject*> ManagedObjectContext::deletedObjects() const
{
    QList<ManagedObject*> list;
    for (qint64 key : d->pending)
        if (ManagedObject* o = d->objects.value(key); o && o->m_deleted)
            list.append(o);
    return list;
}

bool ManagedObjectContext::hasChanges() const
{
    return !d->pending.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Change events

void ManagedObjectContext::processPendingChanges()
{
    d->eventScheduled = false;
    if (d->eventObjects.isEmpty() && d->eventRefreshed.isEmpty() && d->eventRemoved.isEmpty())
        return;
    const QList<ManagedObject*> objects = std::exchange(d->eventObjects, {});
    if (!d->hasObservers(ContextEvent::ObjectsDidChange)) {
        for (ManagedObject* o : objects) {
            o->m_inEvent = false;
            o->m_insertedInEvent = false;
            o->m_eventOld.clear();
        }
        d->eventRefreshed.clear();
        d->eventRemoved.clear();
        return;
    }
    ChangeSet set;
    Private::InsertionKeys previousInsertion;
    for (ManagedObject* o : objects) {
        o->m_inEvent = false;
        const bool inserted = std::exchange(o->m_insertedInEvent, false);
        const QHash<int, QVariant> old = std::exchange(o->m_eventOld, {});
        ObjectChange c = describe(o, *o->m_entity, o->m_key, o->m_permanent);
        c.uid = uidOf(*o->m_entity, o->m_values);
        const EntityDescription& e = *o->m_entity;
        ObjectChangeKeys keys(c);
        if (o->m_deleted) {
            if (inserted)
                continue; // made and dropped within one event
            for (int i : e.attributeOrderByName()) {
                const auto was = old.constFind(i);
                keys.addOld(e.attributeAt(i).name(), was != old.cend() ? *was : o->m_values.at(i));
            }
            keys.finish();
            if (c.uid.isEmpty())
                c.uid = c.oldValues.value(QStringLiteral("uid")).toString();
            c.origin = o->m_deleteOrigin;
            set.deleted.append(std::move(c));
            continue;
        }
        if (inserted) {
            Private::describeInsertion(c, *o, previousInsertion);
            c.origin = c.keyOrigins.isEmpty() ? d->origin : c.keyOrigins.value(c.changedKeys.first());
            set.inserted.append(std::move(c));
            continue;
        }
        keys.reserve(int(old.size()));
        for (int i : e.attributeOrderByName()) {
            const auto was = old.constFind(i);
            if (was == old.cend())
                continue;
            const QVariant& now = o->m_values.at(i);
            if (storagevalue::sameValue(e.attributeAt(i), now, *was))
                continue; // changed and changed back within the event
            keys.add(e.attributeAt(i).name(), *was, now, o->originAt(i));
        }
        keys.finish();
        if (c.changedKeys.isEmpty())
            continue;
        c.origin = o->originAt(e.indexOfAttribute(c.changedKeys.first()));
        set.updated.append(std::move(c));
    }
    set.storedElsewhere = !d->eventRefreshed.isEmpty() || !d->eventRemoved.isEmpty();
    set.refreshed = std::exchange(d->eventRefreshed, {});
    set.deleted.append(std::exchange(d->eventRemoved, {}));
    if (set.isEmpty())
        return;
    set.summarizeOrigins();
    d->post(ContextEvent::ObjectsDidChange, set);
}

void ManagedObjectContext::Private::post(ContextEvent event, const ChangeSet& changes)
{
    QList<Observer> list;
    {
        std::lock_guard guard(observerLock);
        list = observers;
    }
    for (const Observer& o : list)
        if (o.event == event)
            o.block(*q, changes);
}

bool ManagedObjectContext::Private::hasObservers(ContextEvent event) const
{
    std::lock_guard guard(observerLock);
    for (const Observer& o : observers)
        if (o.event == event)
            return true;
    return false;
}

int ManagedObjectContext::addObserver(ContextEvent event, ChangeObserver observer)
{
    std::lock_guard guard(d->observerLock);
    const int token = d->nextToken++;
    d->observers.append({token, event, std::move(observer)});
    return token;
}

void ManagedObjectContext::removeObserver(int token)
{
    std::lock_guard guard(d->observerLock);
    d->observers.removeIf([token](const Private::Observer& o) { return o.token == token; });
}

void ManagedObjectContext::refreshObject(ManagedObject* object, bool mergeChanges)
{
    if (!object || object->m_context != this || object->m_inserted)
        return;
    const EntityDescription& entity = *object->m_entity;
    QVector<QVariant> fresh;
    if (auto resolved = d->resolveInParents(object->m_key)) {
        if (resolved->entity != &entity) {
            d->logEntityConflict(object->m_key, entity, *resolved->entity, u"refreshed from");
            return;
        }
        fresh = resolved->values;
    } else {
        // A record whose row cannot be read keeps its values, as one whose row is gone does.
        auto row = d->store->fetchRow(entity, object->m_key);
        if (!row || !*row)
            return;
        fresh = (*row)->values;
    }
    ObjectChange c = describe(object, entity, object->m_key, object->m_permanent);
    QList<int> changed;
    {
        std::lock_guard guard(d->stateLock);
        ++d->revision;
        for (int i = 0; i < entity.attributeCount(); ++i) {
            const bool keepLocal = mergeChanges && object->isDirty(i);
            object->m_committed[i] = fresh[i];
            if (keepLocal)
                continue;
            const QVariant before = object->m_values[i];
            object->m_values[i] = fresh[i];
            object->setDirty(i, false);
            const AttributeDescription& a = entity.attributeAt(i);
            if (!storagevalue::sameValue(a, before, fresh[i])) {
                changed.append(i);
                c.changedKeys.append(a.name());
                c.oldValues.insert(a.name(), before);
                c.newValues.insert(a.name(), fresh[i]);
                c.keyOrigins.insert(a.name(), d->origin);
            }
        }
        if (!mergeChanges && object->m_deleted) {
            object->m_deleted = false;
        }
        if (!object->anyDirty() && !object->m_deleted)
            d->pending.remove(object->m_key);
    }
    c.uid = uidOf(entity, object->m_values);
    if (!changed.isEmpty()) {
        d->eventRefreshed.append(c);
        d->scheduleEvent();
        for (int i : changed)
            d->notifyObservers(object, i);
    }
}

void ManagedObjectContext::rollback()
{
    ++d->revision;
    const QList<qint64> keys = d->pending.values();
    for (qint64 key : keys) {
        ManagedObject* o = d->objects.value(key);
        if (!o)
            continue;
        if (o->m_inserted) {
            std::lock_guard guard(d->stateLock);
            o->m_deleted = true;
            d->objects.remove(key);
            d->pending.remove(key);
            continue;
        }
        QList<int> changed;
        {
            std::lock_guard guard(d->stateLock);
            for (int i = 0; i < o->m_values.size(); ++i)
                if (o->isDirty(i)) {
                    o->m_values[i] = o->m_committed[i];
                    changed.append(i);
                }
            o->m_dirty.clear();
            o->m_deleted = false;
            d->pending.remove(key);
        }
        for (int i : changed)
            d->notifyObservers(o, i);
    }
    for (ManagedObject* o : std::as_const(d->eventObjects)) {
        o->m_inEvent = false;
        o->m_insertedInEvent = false;
        o->m_eventOld.clear();
    }
    d->eventObjects.clear();
}

// ---------------------------------------------------------------------------------------------
// User info, undo, origin

QVariant ManagedObjectContext::userInfoValue(const QString& key) const
{
    std::lock_guard guard(d->userInfoLock);
    return d->userInfo.value(key);
}

void ManagedObjectContext::setUserInfoValue(const QString& key, const QVariant& value)
{
    std::lock_guard guard(d->userInfoLock);
    if (value.isValid())
        d->userInfo.insert(key, value);
    else
        d->userInfo.remove(key);
}

QVariantMap ManagedObjectContext::userInfo() const
{
    std::lock_guard guard(d->userInfoLock);
    return d->userInfo;
}

UndoManager* ManagedObjectContext::undoManager() const
{
    return d->undoManager;
}

void ManagedObjectContext::setUndoManager(UndoManager* undoManager)
{
    d->undoManager = undoManager;
    d->ownedUndoManager.reset();
}

void ManagedObjectContext::setUndoManager(std::shared_ptr<UndoManager> undoManager)
{
    d->undoManager = undoManager.get();
    d->ownedUndoManager = std::move(undoManager);
}

ChangeOrigin ManagedObjectContext::changeOrigin() const
{
    return d->origin;
}

void ManagedObjectContext::setChangeOrigin(ChangeOrigin origin)
{
    if (origin == d->origin)
        return;
    // One event, one origin: the edits made so far are reported under the old one.
    processPendingChanges();
    d->origin = origin;
    ++d->revision;
}

// ---------------------------------------------------------------------------------------------
// Error logging

void ManagedObjectContext::handleError(const StoreError& error)
{
    MuraLogger::warning(QStringLiteral("CoreData Error: ") + error.description);
    auto describe = [](const QVariantMap& map) {
        QString text;
        QDebug(&text).nospace() << map;
        return text;
    };
    if (!error.detailedErrors.isEmpty()) {
        for (const StoreError& detail : error.detailedErrors)
            MuraLogger::warning(QStringLiteral("  Detailed Error: ") + describe(detail.userInfo));
        return;
    }
    MuraLogger::warning(QStringLiteral("  UserInfo: ") + describe(error.userInfo));
}
