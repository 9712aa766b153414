// Saving of ManagedObjectContext: change sets, the hand-over of a child's changes to its parent,
// the write to the store at the root, and the refresh of the other contexts of the chain.
#include "store/ManagedObjectContext.h"

#include "store/ManagedObjectContextPrivate.h"
#include "store/StorageValue.h"

#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"
#include "foundation/UndoManager.h"

#include <algorithm>

void ManagedObjectContext::Private::describeInsertion(ObjectChange& c, const ManagedObject& o, InsertionKeys& previous)
{
    const EntityDescription& e = *o.m_entity;
    qsizetype count = 0;
    bool same = true;
    for (int i : e.attributeOrderByName()) {
        if (AttributeDescription::isAbsent(o.m_values.at(i)))
            continue;
        const QString& key = e.attributeAt(i).name();
        if (same)
            same = count < previous.keys.size() && previous.keys.at(count) == key
                   && previous.origins.value(key) == o.originAt(i);
        ++count;
    }
    if (!same || count != previous.keys.size()) {
        ObjectChangeKeys keys(c);
        keys.reserve(int(count));
        for (int i : e.attributeOrderByName())
            if (!AttributeDescription::isAbsent(o.m_values.at(i)))
                keys.add(e.attributeAt(i).name(), QVariant(), o.m_values.at(i), o.originAt(i));
        keys.finish();
        previous = {c.changedKeys, c.oldValues, c.keyOrigins};
        return;
    }
    c.changedKeys = previous.keys;
    c.oldValues = previous.absentOld;
    c.keyOrigins = previous.origins;
    std::map<QString, QVariant> now;
    for (int i : e.attributeOrderByName())
        if (!AttributeDescription::isAbsent(o.m_values.at(i)))
            now.emplace_hint(now.end(), e.attributeAt(i).name(), o.m_values.at(i));
    if (!now.empty())
        c.newValues = QVariantMap(std::move(now));
}

ChangeSet ManagedObjectContext::Private::saveChangeSet() const
{
    ChangeSet set;
    InsertionKeys previousInsertion;
    for (qint64 key : pending) {
        ManagedObject* o = objects.value(key);
        if (!o)
            continue;
        const EntityDescription& e = *o->m_entity;
        ObjectChange c;
        c.object = o;
        c.objectID = o->objectID();
        c.entityName = e.name();
        c.uid = uidOf(e, o->m_deleted ? o->m_committed : o->m_values);
        c.origin = origin;
        ObjectChangeKeys keys(c);
        if (o->m_deleted) {
            for (int i : e.attributeOrderByName())
                keys.addOld(e.attributeAt(i).name(), o->m_committed.at(i));
            keys.finish();
            c.origin = o->m_deleteOrigin;
            set.deleted.append(std::move(c));
            continue;
        }
        if (o->m_inserted && o->m_committed.isEmpty()) {
            describeInsertion(c, *o, previousInsertion);
            if (!c.changedKeys.isEmpty())
                c.origin = c.keyOrigins.value(c.changedKeys.first());
            set.inserted.append(std::move(c));
            continue;
        }
        keys.reserve(o->m_inserted ? e.attributeCount() : 4);
        for (int i : e.attributeOrderByName()) {
            const bool changed = o->m_inserted ? !AttributeDescription::isAbsent(o->m_values.at(i)) : o->isDirty(i);
            if (changed)
                keys.add(e.attributeAt(i).name(), o->m_committed.value(i), o->m_values.at(i), o->originAt(i));
        }
        keys.finish();
        if (!c.changedKeys.isEmpty())
            c.origin = c.keyOrigins.value(c.changedKeys.first());
        (o->m_inserted ? set.inserted : set.updated).append(std::move(c));
    }
    set.summarizeOrigins();
    return set;
}

std::vector<ManagedObject*> ManagedObjectContext::Private::pendingObjectsByKey() const
{
    std::vector<ManagedObject*> list;
    list.reserve(size_t(pending.size()));
    for (qint64 key : pending)
        if (ManagedObject* o = objects.value(key))
            list.push_back(o);
    std::sort(list.begin(), list.end(),
              [](const ManagedObject* a, const ManagedObject* b) { return a->m_key < b->m_key; });
    return list;
}

SaveSnapshotPtr ManagedObjectContext::Private::makeSnapshot(const std::vector<ManagedObject*>& saved) const
{
    auto snapshot = std::make_shared<SaveSnapshot>();
    snapshot->source = q;
    qsizetype inserted = 0, deleted = 0;
    for (const ManagedObject* o : saved) {
        inserted += !o->m_deleted && o->m_inserted;
        deleted += o->m_deleted;
    }
    snapshot->inserted.reserve(inserted);
    snapshot->deleted.reserve(deleted);
    snapshot->updated.reserve(qsizetype(saved.size()) - inserted - deleted);
    // In key order: rows then go to the end of the table and its indexes instead of all over them.
    for (const ManagedObject* o : saved) {
        SaveSnapshot::Entry e;
        e.entity = o->m_entity;
        e.key = o->m_key;
        e.origins = o->m_origins;
        if (o->m_deleted) {
            e.values = o->m_committed;
            e.deleteOrigin = o->m_deleteOrigin;
            snapshot->deleted.append(std::move(e));
            continue;
        }
        e.values = o->m_values;
        if (o->m_inserted) {
            snapshot->inserted.append(std::move(e));
        } else {
            e.changed = o->m_dirty;
            snapshot->updated.append(std::move(e));
        }
    }
    return snapshot;
}

void ManagedObjectContext::Private::commitSaved(const std::vector<ManagedObject*>& saved, bool reachedStore)
{
    std::lock_guard guard(stateLock);
    ++revision;
    for (ManagedObject* o : saved) {
        if (o->m_deleted) {
            objects.remove(o->m_key); // stays readable until the context goes
            continue;
        }
        o->m_committed = o->m_values;
        o->m_dirty.clear();
        o->m_inserted = false;
        if (reachedStore)
            o->m_permanent = true;
    }
    pending.clear();
}

StoreResult<void> ManagedObjectContext::save()
{
    return d->save(false);
}

StoreResult<void> ManagedObjectContext::saveDirectlyToStore()
{
    return d->save(d->parent != nullptr);
}

StoreResult<void>
ManagedObjectContext::Private::recordsToChangeAreStored(const std::vector<ManagedObject*>& saved) const
{
    for (const ManagedObject* o : saved) {
        if (o->m_inserted || o->m_permanent)
            continue;
        const qint64 key = o->m_key;
        // Not known as stored here; an ancestor's unsaved insertion is the one case an UPDATE or
        // DELETE would find no row for. A record that reached the store meanwhile is fine.
        for (const ManagedObjectContext* p = parent.get(); p; p = p->d->parent.get()) {
            std::lock_guard guard(p->d->stateLock);
            const ManagedObject* there = p->d->objects.value(key);
            if (!there)
                continue;
            if (there->m_inserted)
                return Failure{StoreError::make(
                    StoreError::Code::InvalidRequest, QStringLiteral("a record to change is not in the store yet"),
                    {{QStringLiteral("entity"), o->m_entity->name()}, {QStringLiteral("key"), key}})};
            if (there->m_permanent)
                break;
        }
    }
    return {};
}

namespace {

// Whether a record written ahead with `before` is stored as `now` would be.
bool sameStoredValues(const EntityDescription& entity, const QVector<QVariant>& before, const QVector<QVariant>& now)
{
    if (before.constData() == now.constData() && before.size() == now.size())
        return true; // not changed since: still the same shared values
    const QVariant absent;
    for (int i = 0; i < entity.attributeCount(); ++i)
        if (!storagevalue::sameValue(entity.attributeAt(i), i < before.size() ? before.at(i) : absent,
                                     i < now.size() ? now.at(i) : absent))
            return false;
    return true;
}

} // namespace

void ManagedObjectContext::writeInsertedAhead()
{
    if (d->saving || d->streamRefused)
        return;
    if (!d->streamed) {
        d->streamed = d->store->startStreamedWrite();
        if (!d->streamed) {
            d->streamRefused = true;
            return;
        }
    }
    QList<PersistentStore::Change> rows;
    rows.reserve(qsizetype(d->owned.size() - d->writtenAheadUpTo));
    for (; d->writtenAheadUpTo < d->owned.size(); ++d->writtenAheadUpTo) {
        ManagedObject* o = d->owned[d->writtenAheadUpTo].get();
        if (!o->m_inserted || o->m_deleted || d->objects.value(o->m_key) != o)
            continue;
        rows.append({PersistentStore::Change::Kind::Insert, o->m_entity, o->m_key, o->m_values, {}});
        d->writtenAhead.push_back({o->m_key, o->m_entity, o->m_values});
    }
    d->streamed->insert(std::move(rows));
}

bool ManagedObjectContext::addSideEntryToSave(PersistentStore::SideEntry entry)
{
    if (!d->savingToStore)
        return false;
    d->sideEntries.append(std::move(entry));
    return true;
}

void ManagedObjectContext::Private::dropWrittenAhead()
{
    streamed.reset();
    writtenAhead.clear();
}

StoreResult<void> ManagedObjectContext::Private::writeToStore(const SaveSnapshot& snapshot)
{
    using Kind = PersistentStore::Change::Kind;
    QList<PersistentStore::Change> writes;
    writes.reserve(snapshot.inserted.size() + snapshot.updated.size() + snapshot.deleted.size());
    // The insertions come in key order; so do the rows written ahead, but for records a child
    // handed up: the two lists are then walked side by side.
    std::vector<WrittenAhead> ahead = std::move(writtenAhead);
    writtenAhead.clear();
    const auto byKey = [](const WrittenAhead& a, const WrittenAhead& b) { return a.key < b.key; };
    if (!std::is_sorted(ahead.cbegin(), ahead.cend(), byKey))
        std::sort(ahead.begin(), ahead.end(), byKey);
    auto next = ahead.cbegin();
    // Written ahead and no longer inserted here (deleted, rolled back): not stored after all.
    const auto removeBefore = [&](qint64 key) {
        for (; next != ahead.cend() && next->key < key; ++next)
            writes.append({Kind::Delete, next->entity, next->key, {}, {}});
    };
    for (const SaveSnapshot::Entry& e : snapshot.inserted) {
        removeBefore(e.key);
        if (next != ahead.cend() && next->key == e.key) {
            // Changed after it was written: written again, as a row of its own would be.
            if (next->entity != e.entity || !sameStoredValues(*e.entity, next->values, e.values)) {
                writes.append({Kind::Delete, next->entity, e.key, {}, {}});
                writes.append({Kind::Insert, e.entity, e.key, e.values, {}});
            }
            ++next;
            continue;
        }
        writes.append({Kind::Insert, e.entity, e.key, e.values, {}});
    }
    for (; next != ahead.cend(); ++next)
        writes.append({Kind::Delete, next->entity, next->key, {}, {}});
    for (const SaveSnapshot::Entry& e : snapshot.updated)
        writes.append({Kind::Update, e.entity, e.key, e.values, e.changed});
    for (const SaveSnapshot::Entry& e : snapshot.deleted)
        writes.append({Kind::Delete, e.entity, e.key, {}, {}});
    if (!streamed)
        return store->apply(writes, sideEntries);
    const std::unique_ptr<PersistentStore::StreamedWrite> write = std::move(streamed);
    return write->finish(writes, sideEntries);
}

StoreResult<void> ManagedObjectContext::Private::save(bool direct)
{
    if (saving)
        return Failure{
            StoreError::make(StoreError::Code::InvalidRequest, QStringLiteral("a save was started while saving"))};
    // What was written ahead is finished by a save to the store, and dropped by any other end of
    // this save (one to the parent, a refusal, nothing to save).
    struct DropWrittenAhead
    {
        Private& d;
        ~DropWrittenAhead()
        {
            d.dropWrittenAhead();
            d.sideEntries.clear();
            d.savingToStore = false;
        }
    } dropAhead{*this};
    if (!direct && parent)
        dropWrittenAhead();
    q->processPendingChanges();
    if (!q->hasChanges())
        return {};
    std::vector<ManagedObject*> saved = pendingObjectsByKey();
    const quint64 revisionBefore = revision;
    if (direct)
        if (auto stored = recordsToChangeAreStored(saved); !stored)
            return stored;
    saving = true;
    ChangeSet changes;
    const bool reportWillSave = hasObservers(ContextEvent::WillSave);
    const bool toStore = direct || !parent;
    if (reportWillSave) {
        changes = saveChangeSet();
        savingToStore = toStore;
        post(ContextEvent::WillSave, changes);
        savingToStore = false;
    }
    q->processPendingChanges(); // what the will-save observers changed goes into this save
    const bool changesCurrent = reportWillSave && revision == revisionBefore;
    if (!q->hasChanges()) {
        saving = false;
        return {};
    }
    if (revision != revisionBefore) { // the will-save observers changed records
        saved = pendingObjectsByKey();
        if (direct)
            if (auto stored = recordsToChangeAreStored(saved); !stored) {
                saving = false;
                return stored;
            }
    }
    const bool reportSave = hasObservers(ContextEvent::DidSave);
    if (reportSave && !changesCurrent)
        changes = saveChangeSet();
    SaveSnapshotPtr snapshot = makeSnapshot(saved);
    if (!toStore) {
        ManagedObjectContextPtr p = parent;
        p->performAndWait([&] { p->d->acceptChildSave(snapshot); });
    } else {
        if (auto written = writeToStore(*snapshot); !written) {
            saving = false;
            return written;
        }
        const_cast<SaveSnapshot&>(*snapshot).reachedStore = true;
    }
    commitSaved(saved, toStore);
    if (toStore)
        for (QList<ObjectChange>* list : {&changes.inserted, &changes.updated, &changes.deleted})
            for (ObjectChange& c : *list)
                c.objectID = ObjectID(c.objectID.entity(), c.objectID.key(), false);
    saving = false;
    if (reportSave)
        post(ContextEvent::DidSave, changes);
    propagate(snapshot, nullptr);
    if (direct) {
        // The ancestors take the snapshot in as they would from a root save, each passing it on to
        // its other children only: the chain below it holds the values already.
        const ManagedObjectContext* below = q;
        for (ManagedObjectContextPtr p = parent; p; p = p->d->parent) {
            p->performAndWait([&] { p->d->mergeFromParent(snapshot, below); });
            below = p.get();
        }
    }
    return {};
}

void ManagedObjectContext::Private::acceptChildSave(const SaveSnapshotPtr& snapshot)
{
    q->processPendingChanges(); // this context's own edits are their own event
    ++revision;
    const ChangeOrigin ownOrigin = origin;
    QList<QPair<ManagedObject*, int>> notify;

    for (const SaveSnapshot::Entry& e : snapshot->inserted) {
        ManagedObject* o = objects.value(e.key);
        if (o && o->m_entity != e.entity) {
            logEntityConflict(e.key, *o->m_entity, *e.entity, u"saved as");
            continue;
        }
        if (!o) {
            o = makeObject(*e.entity, e.key, {}, false);
            std::lock_guard guard(stateLock);
            o->m_inserted = true;
        }
        {
            std::lock_guard guard(stateLock);
            o->m_values = e.values;
            o->m_origins = e.origins;
            for (int i = 0; i < e.values.size(); ++i)
                o->setDirty(i, entryChanged(e, i));
            pending.insert(e.key);
        }
        if (!o->m_inEvent) {
            o->m_inEvent = true;
            eventObjects.append(o);
        }
        o->m_insertedInEvent = o->m_inserted;
        if (o->m_inserted)
            registerUndo([o](Private& ctx) { ctx.deleteObject(o, true); });
    }

    for (const SaveSnapshot::Entry& e : snapshot->updated) {
        // A record that cannot be read here is one this context cannot update either.
        ManagedObject* o = materialize(*e.entity, e.key).value_or(nullptr);
        if (!o || o->m_deleted)
            continue; // gone here meanwhile (or another record under its key): nothing to update
        if (o->m_entity != e.entity) {
            logEntityConflict(e.key, *o->m_entity, *e.entity, u"saved as");
            continue;
        }
        for (int i = 0; i < e.values.size(); ++i) {
            if (!e.changed.testBit(i))
                continue;
            const AttributeDescription& a = e.entity->attributeAt(i);
            if (storagevalue::sameValue(a, o->m_values.at(i), e.values[i]))
                continue;
            // Read without detaching: child contexts copy these values under stateLock.
            const QVariant old = o->m_values.at(i);
            origin = ChangeOrigin(e.origins.value(i));
            noteChange(o, i, e.values[i], old, true);
            notify.append({o, i});
        }
    }
    origin = ownOrigin;

    for (const SaveSnapshot::Entry& e : snapshot->deleted) {
        ManagedObject* o = materialize(*e.entity, e.key).value_or(nullptr);
        if (o && !o->m_deleted && o->m_entity == e.entity) {
            origin = e.deleteOrigin;
            deleteObject(o, true);
        }
    }
    origin = ownOrigin;

    for (const auto& [object, index] : notify)
        notifyObservers(object, index);
    q->processPendingChanges(); // the child's save as one event
    propagate(snapshot, snapshot->source);
}

void ManagedObjectContext::Private::mergeFromParent(const SaveSnapshotPtr& snapshot, const ManagedObjectContext* except)
{
    ++revision;
    QList<QPair<ManagedObject*, int>> notify;
    auto merge = [&](const SaveSnapshot::Entry& e) {
        ManagedObject* o = objects.value(e.key);
        if (!o)
            return;
        if (o->m_entity != e.entity) { // the values are laid out for another entity
            logEntityConflict(e.key, *o->m_entity, *e.entity, u"merged as");
            return;
        }
        QHash<int, QVariant> before; // changed attribute -> value here before the merge
        {
            std::lock_guard guard(stateLock);
            if (snapshot->reachedStore)
                o->m_permanent = true;
            for (int i = 0; i < e.values.size() && !o->m_inserted; ++i) { // inserted: made here, nothing to take over
                if (!entryChanged(e, i))
                    continue;
                const AttributeDescription& a = e.entity->attributeAt(i);
                // Committed values usually share their storage with the current ones; an equal
                // value written anyway would copy every value of the record.
                if (!storagevalue::sameValue(a, o->m_committed.at(i), e.values[i]))
                    o->m_committed[i] = e.values[i];
                if (o->isDirty(i))
                    continue; // this context's own change wins
                if (storagevalue::sameValue(a, o->m_values.at(i), e.values[i]))
                    continue;
                before.insert(i, o->m_values.at(i));
                o->m_values[i] = e.values[i];
                notify.append({o, i});
            }
        }
        if (before.isEmpty())
            return;
        ObjectChange c;
        c.object = o;
        c.entityName = e.entity->name();
        c.objectID = o->objectID();
        c.uid = uidOf(*e.entity, o->m_values);
        ObjectChangeKeys keys(c);
        keys.reserve(int(before.size()));
        for (int i : e.entity->attributeOrderByName())
            if (const auto was = before.constFind(i); was != before.cend())
                keys.add(e.entity->attributeAt(i).name(), *was, e.values[i], ChangeOrigin(e.origins.value(i)));
        keys.finish();
        c.origin = c.keyOrigins.value(c.changedKeys.first());
        eventRefreshed.append(std::move(c));
    };
    for (const SaveSnapshot::Entry& e : snapshot->inserted)
        merge(e);
    for (const SaveSnapshot::Entry& e : snapshot->updated)
        merge(e);
    for (const SaveSnapshot::Entry& e : snapshot->deleted) {
        ManagedObject* o = objects.value(e.key);
        if (!o || pending.contains(e.key))
            continue;
        if (o->m_entity != e.entity) {
            logEntityConflict(e.key, *o->m_entity, *e.entity, u"deleted as");
            continue;
        }
        {
            std::lock_guard guard(stateLock);
            o->m_deleted = true;
            objects.remove(e.key);
        }
        ObjectChange c;
        c.object = o;
        c.objectID = o->objectID();
        c.entityName = e.entity->name();
        c.uid = uidOf(*e.entity, e.values);
        c.origin = e.deleteOrigin;
        ObjectChangeKeys keys(c);
        for (int i : e.entity->attributeOrderByName())
            keys.addOld(e.entity->attributeAt(i).name(), e.values.value(i));
        keys.finish();
        eventRemoved.append(std::move(c));
    }
    for (const auto& [object, index] : notify)
        notifyObservers(object, index);
    q->processPendingChanges();
    propagate(snapshot, except);
}

void ManagedObjectContext::Private::propagate(const SaveSnapshotPtr& snapshot, const ManagedObjectContext* except)
{
    QList<ManagedObjectContextPtr> targets;
    {
        std::lock_guard guard(childLock);
        for (const auto& weak : std::as_const(children))
            if (auto child = weak.lock(); child && child.get() != except)
                targets.append(child);
    }
    for (ManagedObjectContextPtr& target : targets) {
        ManagedObjectContextPtr child = std::move(target);
        child->d->takeFromParent(snapshot);
        // A child whose owners all let go meanwhile would end here, waiting for its queue to run
        // the merge just queued: it ends on its own queue instead, after that merge. Any other is
        // let go at once, so that its owners' letting go later leaves it to them.
        if (child.use_count() == 1)
            child->d->queue->addOperation([child = std::move(child)]() mutable { child.reset(); });
    }
}

void ManagedObjectContext::Private::takeFromParent(const SaveSnapshotPtr& snapshot)
{
    {
        std::lock_guard guard(fromParentLock);
        fromParent.push_back(snapshot);
        if (fromParentQueued)
            return; // the merge queued already takes this one along
        fromParentQueued = true;
    }
    // perform() runs the block only while the context lives.
    q->perform([this] { mergeTakenFromParent(); });
}

void ManagedObjectContext::Private::mergeTakenFromParent()
{
    std::vector<SaveSnapshotPtr> taken;
    {
        std::lock_guard guard(fromParentLock);
        taken.swap(fromParent);
        fromParentQueued = false; // a save coming in from now on queues a merge of its own
    }
    for (const SaveSnapshotPtr& snapshot : taken)
        mergeFromParent(snapshot);
}

// ---------------------------------------------------------------------------------------------
// Synchronous helpers

QList<ManagedObject*> ManagedObjectContext::zqFetchRequest(const FetchRequest& request)
{
    QList<ManagedObject*> result;
    std::optional<StoreError> error;
    performAndWait([&] {
        auto fetched = executeFetchRequest(request);
        if (fetched)
            result = std::move(*fetched);
        else
            error = fetched.error();
    });
    if (error)
        handleError(*error);
    return result;
}

QList<ManagedObject*> ManagedObjectContext::zqFetch(const QString& entityName, const PredicatePtr& predicate)
{
    return zqFetchRequest(FetchRequest(entityName, predicate));
}

QList<ManagedObject*> ManagedObjectContext::zqFetch(const QString& entityName,
                                                    const std::function<void(FetchRequest&)>& setupBlock)
{
    FetchRequest request(entityName);
    if (setupBlock)
        setupBlock(request);
    return zqFetchRequest(request);
}

qint64 ManagedObjectContext::zqCount(const QString& entityName, const PredicatePtr& predicate)
{
    FetchRequest request(entityName, predicate);
    request.includesSubentities = false;
    qint64 result = 0;
    std::optional<StoreError> error;
    performAndWait([&] {
        auto n = countForFetchRequest(request);
        if (n)
            result = *n;
        else
            error = n.error();
    });
    if (error)
        handleError(*error);
    return result;
}

bool ManagedObjectContext::zqSaveAndHandleError()
{
    std::optional<StoreError> error;
    performAndWait([&] {
        if (hasChanges())
            if (auto saved = save(); !saved)
                error = saved.error();
    });
    if (error)
        handleError(*error);
    return !error;
}

bool ManagedObjectContext::zqPerformAndSave(const std::function<void()>& block)
{
    std::optional<StoreError> error;
    performAndWait([&] {
        if (block)
            block();
        if (hasChanges())
            if (auto saved = save(); !saved)
                error = saved.error();
    });
    if (error)
        handleError(*error);
    return !error;
}

bool ManagedObjectContext::zqSaveToParent()
{
    bool ok = true;
    performAndWait([&] { ok = zqSaveAndHandleError(); });
    // A child whose save failed leaves its parent alone: saving the parent then would write a
    // half of the work and report it as done.
    if (!ok || !d->parent)
        return ok;
    return d->parent->d->saveJoiningQueued();
}

bool ManagedObjectContext::Private::saveJoiningQueued()
{
    if (q->isOnQueue())
        return q->zqSaveAndHandleError();
    std::shared_ptr<QueuedSave> joined;
    bool first = false;
    {
        std::lock_guard guard(queuedSaveLock);
        if (!queuedSave) {
            queuedSave = std::make_shared<QueuedSave>();
            first = true;
        }
        joined = queuedSave;
    }
    if (first) {
        q->perform([this, joined] {
            {
                // From here on a child's hand-over may come too late for this save.
                std::lock_guard guard(queuedSaveLock);
                if (queuedSave == joined)
                    queuedSave.reset();
            }
            std::optional<StoreError> error;
            if (q->hasChanges())
                if (auto saved = save(false); !saved)
                    error = saved.error();
            std::lock_guard guard(joined->lock);
            joined->error = std::move(error);
            joined->done = true;
            joined->finished.notify_all();
        });
    }
    std::unique_lock lock(joined->lock);
    joined->finished.wait(lock, [&] { return joined->done; });
    if (!joined->error)
        return true;
    // Logged once, by the caller that asked for the save; every caller learns that it failed.
    if (first)
        handleError(*joined->error);
    return false;
}
