// Fetching and counting of ManagedObjectContext: the store's rows with the unsaved changes of the
// context and its parents laid over them.
#include "store/ManagedObjectContext.h"

#include "store/BoundPredicate.h"
#include "store/ManagedObjectContextPrivate.h"
#include "store/RecordOrder.h"

#include <QHash>

#include <algorithm>

namespace {

// Evaluates one request's predicate on records held in memory. A fetch that includes subentities
// can mix entities and a predicate is bound to one entity at a time, so the binding is made at the
// first record of an entity and reused for the later ones.
struct Binding
{
    // No entry means not tried yet; an entry holding nullopt means the bind failed, so it is not
    // tried again for the next record of that entity.
    QHash<const EntityDescription*, std::optional<BoundPredicate>> byEntity;
    PredicatePtr predicate;

    // True when the record's values match (no predicate: always).
    bool matches(const EntityDescription& entity, const QVector<QVariant>& values)
    {
        if (!predicate)
            return true;
        auto it = byEntity.find(&entity);
        if (it == byEntity.end()) {
            // A tree that does not bind matches nothing; the request's check has refused it already.
            auto bound = BoundPredicate::bind(*predicate, entity);
            it = byEntity.insert(&entity, bound ? std::optional<BoundPredicate>(std::move(*bound)) : std::nullopt);
        }
        return it->has_value() && (*it)->evaluate(values);
    }
};

} // namespace

// Walks from the root context down to this one and copies each pending record of the wanted
// entity. The copies stay usable after the locks are released. Deleted records are kept, flagged,
// because callers need their keys to suppress the store's rows.
QHash<qint64, ManagedObjectContext::Private::OverlayEntry>
ManagedObjectContext::Private::overlay(const EntityDescription& entity, bool subentities) const
{
    QList<const ManagedObjectContext*> chain;
    // Prepending puts the root first and this context last, the order the replacing insert below
    // relies on.
    for (const ManagedObjectContext* c = q; c; c = c->d->parent.get())
        chain.prepend(c);
    QHash<qint64, OverlayEntry> result;
    for (const ManagedObjectContext* c : chain) {
        // Held for one context at a time and released before the next, so two of these locks are
        // never held together here.
        std::lock_guard guard(c->d->stateLock);
        for (qint64 key : c->d->pending) {
            const ManagedObject* o = c->d->objects.value(key);
            if (!o)
                continue;
            // Without subentities the entity must be the very same description, so a record of a
            // derived entity is left out.
            const bool kind = subentities ? o->m_entity->isKindOfEntity(entity) : o->m_entity == &entity;
            if (!kind)
                continue;
            OverlayEntry e;
            e.entity = o->m_entity;
            e.values = o->m_values;
            e.deleted = o->m_deleted;
            e.permanent = o->m_permanent;
            // Replaces what an ancestor entered under the key, so the nearest context wins: if the
            // parent changed record 7 and this context deleted it, the entry for 7 says deleted.
            result.insert(key, std::move(e));
        }
    }
    return result;
}

namespace {

// Up to this many unsaved records a count looks each of them up in the store; with more, reading
// the keys of all matching rows once is cheaper.
constexpr qsizetype kOverlayLookedUpByRow = 256;

// The checks every fetch and count makes before touching the store.
StoreResult<const EntityDescription*> checkRequest(const ManagedObjectModel& model, const FetchRequest& request)
{
    // Puts the requested entity's name into the details of each refusal.
    auto failWith = [&](StoreError::Code code, const QString& text) -> StoreResult<const EntityDescription*> {
        return Failure{StoreError::make(code, text, {{QStringLiteral("entity"), request.entityName}})};
    };
    const EntityDescription* entity = model.entity(request.entityName);
    if (!entity)
        return failWith(StoreError::Code::UnknownEntity,
                        QStringLiteral("no entity named '%1' in the model").arg(request.entityName));
    if (request.fetchLimit < 0 || request.fetchOffset < 0)
        return failWith(StoreError::Code::InvalidRequest, QStringLiteral("negative fetch limit or offset"));
    if (request.predicate) {
        if (!request.predicate->isValid())
            return failWith(StoreError::Code::InvalidPredicate, request.predicate->errorString());
        // Each concrete entity is tried because a predicate that binds to one may not bind to
        // another; a single failure refuses the whole request.
        const QList<const EntityDescription*> targets =
            request.includesSubentities ? entity->concreteEntities() : QList<const EntityDescription*>{entity};
        for (const EntityDescription* e : targets)
            if (auto bound = BoundPredicate::bind(*request.predicate, *e); !bound)
                return failWith(bound.error().code, bound.error().description);
    }
    if (auto order = recordorder::check(request.sortDescriptors, *entity); !order)
        return failWith(order.error().code, order.error().description);
    return entity;
}

// Takes limit and offset over unchanged. A caller that corrects the store's answer with unsaved
// records must set both to 0 first.
PersistentStore::Query queryFor(const EntityDescription* entity, const FetchRequest& request)
{
    PersistentStore::Query q;
    q.entity = entity;
    q.predicate = request.predicate;
    q.sortDescriptors = request.sortDescriptors;
    q.limit = request.fetchLimit;
    q.offset = request.fetchOffset;
    q.includesSubentities = request.includesSubentities;
    q.keysFrom = request.keysFrom;
    q.keysBefore = request.keysBefore;
    return q;
}

// The unsaved records of `overlay` that lie in the request's stretch of keys.
QHash<qint64, ManagedObjectContext::Private::OverlayEntry>
inStretch(QHash<qint64, ManagedObjectContext::Private::OverlayEntry> overlay, const FetchRequest& request)
{
    // A bound of zero or less is open. The lower bound is included and the upper one is not: from
    // 10 before 20 keeps keys 10 to 19.
    if (request.keysFrom <= 0 && request.keysBefore <= 0)
        return overlay;
    for (auto it = overlay.begin(); it != overlay.end();) {
        if ((request.keysFrom > 0 && it.key() < request.keysFrom)
            || (request.keysBefore > 0 && it.key() >= request.keysBefore))
            it = overlay.erase(it);
        else
            ++it;
    }
    return overlay;
}

} // namespace

// Collects matching rows first, then turns each into an object of this context. With no unsaved
// records in play the store does the filtering, ordering and cutting; otherwise that is completed
// here in memory.
StoreResult<QList<ManagedObject*>> ManagedObjectContext::executeFetchRequest(const FetchRequest& request)
{
    const auto checked = checkRequest(model(), request);
    if (!checked)
        return Failure{checked.error()};
    const EntityDescription* entity = *checked;
    PersistentStore::Query query = queryFor(entity, request);

    // Stays empty when pending changes are excluded. That affects which records are found, not
    // their values: an object already registered here is still returned with its current values.
    QHash<qint64, Private::OverlayEntry> overlay;
    if (request.includesPendingChanges)
        overlay = inStretch(d->overlay(*entity, request.includesSubentities), request);

    QList<PersistentStore::Row> rows;
    if (overlay.isEmpty()) {
        auto fetched = d->store->fetch(query);
        if (!fetched)
            return Failure{fetched.error()};
        rows = std::move(*fetched);
    } else {
        // The unsaved records decide membership and order too, so limit and offset wait until
        // they are laid over the store's rows.
        query.limit = 0;
        // Example with limit 2: the store has rows 1, 2 and 3, and 1 is deleted but unsaved. A
        // limited query would give 1 and 2 and leave just 2; the open one leaves 2 and 3.
        query.offset = 0;
        auto fetched = d->store->fetch(query);
        if (!fetched)
            return Failure{fetched.error()};
        Binding binding{{}, request.predicate};
        rows.reserve(fetched->size() + overlay.size());
        // An overlaid row is dropped even though its stored values match; the loop below decides
        // on its unsaved values instead.
        for (PersistentStore::Row& row : *fetched)
            if (!overlay.contains(row.key))
                rows.append(std::move(row));
        for (auto it = overlay.cbegin(); it != overlay.cend(); ++it) {
            if (it->deleted || !binding.matches(*it->entity, it->values))
                continue;
            rows.append({it->entity, it.key(), it->values});
        }
        // Needed even when the store sorted its rows, since the unsaved ones were appended at the
        // end in hash order.
        std::stable_sort(rows.begin(), rows.end(), [&](const PersistentStore::Row& a, const PersistentStore::Row& b) {
            return recordorder::compare(request.sortDescriptors, {a.entity, &a.values, a.key},
                                        {b.entity, &b.values, b.key})
                   < 0;
        });
        // The offset is cut before the limit, and capped at the row count: 4 rows with offset 3
        // and limit 2 leave one row, offset 9 leaves none.
        if (request.fetchOffset > 0)
            rows.remove(0, std::min<qsizetype>(rows.size(), request.fetchOffset));
        if (request.fetchLimit > 0 && rows.size() > request.fetchLimit)
            rows.resize(request.fetchLimit);
    }

    QList<ManagedObject*> result;
    result.reserve(rows.size());
    for (PersistentStore::Row& row : rows) {
        // An object already registered under the key is reused, so a record keeps one object per
        // context. A key held by another entity is skipped, which can make the result shorter than
        // the limit.
        if (const Private::Registered here = d->registered(row.key, *row.entity); here.object || here.conflict) {
            if (here.object)
                result.append(here.object);
            continue;
        }
        const auto it = overlay.constFind(row.key);
        // A row that came from the store has a permanent id; an unsaved record brings the flag of
        // the context it was copied from.
        const bool permanent = it == overlay.cend() || it->permanent;
        ManagedObject* o = d->makeObject(*row.entity, row.key, row.values, permanent);
        // Called for objects built from a store row, not for those built from an ancestor's
        // unsaved values.
        if (it == overlay.cend())
            o->awakeFromFetch();
        result.append(o);
    }
    return result;
}

// Returns one list of values per record, in the order of `keys`. It avoids making objects when a
// single entity is read and no unsaved record is involved. `storeKeys`, when given, is filled in
// step with the result and left untouched on failure.
StoreResult<QList<QVector<QVariant>>> ManagedObjectContext::executeValuesFetch(const FetchRequest& request,
                                                                               const QStringList& keys,
                                                                               QVector<qint64>* storeKeys)
{
    const auto checked = checkRequest(model(), request);
    if (!checked)
        return Failure{checked.error()};
    const EntityDescription* entity = *checked;
    // Looks the attribute up in the object's own entity, which may be a subentity of the one
    // requested.
    const auto valuesOf = [&keys](const ManagedObject& object) {
        QVector<QVariant> values;
        values.reserve(keys.size());
        for (const QString& key : keys)
            values.append(object.valueAt(object.entity().indexOfAttribute(key)));
        return values;
    };
    // Must come before the index look-ups below, which use the result without checking for a
    // negative index.
    for (const QString& key : keys)
        if (entity->indexOfAttribute(key) < 0)
            return Failure{StoreError::make(StoreError::Code::UnknownKey,
                                            QStringLiteral("no attribute '%1' in '%2'").arg(key, entity->name()))};
    QList<QVector<QVariant>> result;
    const bool oneTable =
        !entity->isAbstract() && (!request.includesSubentities || entity->concreteEntities().size() == 1);
    // The overlay is built here just to learn whether it is empty; executeFetchRequest() builds
    // its own.
    if (!oneTable
        || (request.includesPendingChanges
            && !inStretch(d->overlay(*entity, request.includesSubentities), request).isEmpty())) {
        // Unsaved records decide membership and order: the records themselves answer.
        auto objects = executeFetchRequest(request);
        if (!objects)
            return Failure{objects.error()};
        result.reserve(objects->size());
        if (storeKeys)
            storeKeys->clear();
        for (const ManagedObject* object : std::as_const(*objects)) {
            result.append(valuesOf(*object));
            if (storeKeys)
                storeKeys->append(object->objectID().key());
        }
        return result;
    }
    // Limit and offset stay in this query, because nothing is added to or removed from the store's
    // rows afterwards.
    auto rows = d->store->fetchAttributes(queryFor(entity, request), keys);
    if (!rows)
        return Failure{rows.error()};
    // Lines up with `keys`, and so with the values in each row.
    QVector<QVariant> absent;
    for (const QString& key : keys)
        absent.append(entity->attributeAt(entity->indexOfAttribute(key)).absentValue());
    result.reserve(rows->size());
    if (storeKeys) {
        storeKeys->clear();
        storeKeys->reserve(rows->size());
        for (const PersistentStore::Row& row : std::as_const(*rows))
            storeKeys->append(row.key);
    }
    // Both branches append exactly one list, which keeps the result aligned with the store keys
    // gathered above. A registered object answers with its current values, unsaved ones included.
    for (PersistentStore::Row& row : *rows) {
        // Another entity's object under the key is another record: the row answers for itself.
        if (const ManagedObject* o = d->registered(row.key, *entity).object) {
            result.append(valuesOf(*o));
            continue;
        }
        for (qsizetype i = 0; i < row.values.size(); ++i)
            if (AttributeDescription::isAbsent(row.values[i]))
                row.values[i] = absent[i];
        result.append(std::move(row.values));
    }
    return result;
}

// Counts without making objects, choosing between three ways by the number of unsaved records.
// Offset and limit are applied to the final total, as the fetch does to its rows.
StoreResult<qint64> ManagedObjectContext::countForFetchRequest(const FetchRequest& request)
{
    const auto checked = checkRequest(model(), request);
    if (!checked)
        return Failure{checked.error()};
    const EntityDescription* entity = *checked;
    PersistentStore::Query query = queryFor(entity, request);
    // The store must count all matches; a cut number could not be corrected by the unsaved
    // records.
    query.limit = 0;
    query.offset = 0;
    QHash<qint64, Private::OverlayEntry> overlay;
    if (request.includesPendingChanges)
        overlay = inStretch(d->overlay(*entity, request.includesSubentities), request);

    qint64 total = 0;
    if (overlay.isEmpty()) {
        auto n = d->store->count(query);
        if (!n)
            return Failure{n.error()};
        total = *n;
    } else if (overlay.size() <= kOverlayLookedUpByRow) {
        // The store's count, less the unsaved records as the store has them, plus the same records
        // as they are here: a look-up by key for each unsaved record instead of reading the key of
        // every matching row (a library's tens of thousands, while an import keeps a few unsaved).
        auto n = d->store->count(query);
        if (!n)
            return Failure{n.error()};
        total = *n;
        Binding binding{{}, request.predicate};
        for (auto it = overlay.cbegin(); it != overlay.cend(); ++it) {
            // A new insertion normally has no row yet, so nothing is subtracted for it.
            auto stored = d->store->fetchRow(*it->entity, it.key());
            if (!stored)
                return Failure{stored.error()};
            // Example: the store counts 10. A matching record deleted here makes it 9; another
            // whose edit now makes it match brings it back to 10. One that matches before and
            // after is subtracted and added again.
            if (*stored && binding.matches(*it->entity, (*stored)->values))
                --total;
            if (!it->deleted && binding.matches(*it->entity, it->values))
                ++total;
        }
    } else {
        auto keys = d->store->fetchKeys(query);
        if (!keys)
            return Failure{keys.error()};
        // Overlaid keys are passed over here and judged on their unsaved values below, so no
        // record is counted twice.
        for (qint64 key : *keys)
            if (!overlay.contains(key))
                ++total;
        Binding binding{{}, request.predicate};
        for (auto it = overlay.cbegin(); it != overlay.cend(); ++it)
            if (!it->deleted && binding.matches(*it->entity, it->values))
                ++total;
    }
    // With a total of 10, offset 8 and limit 5 give 2; offset 12 gives 0 rather than a negative
    // count.
    if (request.fetchOffset > 0)
        total = std::max<qint64>(0, total - request.fetchOffset);
    if (request.fetchLimit > 0)
        total = std::min(total, request.fetchLimit);
    return total;
}
