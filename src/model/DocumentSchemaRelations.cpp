// Relations of a document by uid: its contact and category, and find-or-create by title.
#include "model/DocumentSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/TextUtils.h"
#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/FetchPredicates.h"
#include "store/Predicate.h"

#include <QHash>

#include <memory>
#include <mutex>

namespace {

// One recursive lock per context that records are created in, shared by every caller that
// creates through that context.
std::shared_ptr<std::recursive_mutex> monitorFor(const ManagedObjectContext* context)
{
    static std::mutex tableLock;
    static QHash<const ManagedObjectContext*, std::weak_ptr<std::recursive_mutex>> table;
    std::lock_guard lock(tableLock);
    std::shared_ptr<std::recursive_mutex> monitor = table.value(context).lock();
    if (!monitor) {
        monitor = std::make_shared<std::recursive_mutex>();
        table.insert(context, monitor);
    }
    return monitor;
}

PredicatePtr titlePredicate(const QString& title)
{
    return Predicate::parse(kNotDeletedPredicate + QStringLiteral(" AND %K ==[cd] %@"), {attr::title, title});
}

ManagedObject* firstWithTitle(ManagedObjectContext* context, const QString& entityName, const QString& title)
{
    const auto found = BaseSchema::fetchDirect(context, entityName, titlePredicate(title));
    return found && !found->isEmpty() ? found->first() : nullptr;
}

ManagedObject* insertWithTitle(ManagedObjectContext* context, const QString& entityName, const QString& title,
                               const QString& uid)
{
    ManagedObject* record = context->insertNewObject(entityName);
    if (!record)
        return nullptr;
    record->setValue(attr::uid, uid.isEmpty() ? zqUUID() : uid);
    record->setValue(attr::title, title);
    return record;
}

} // namespace

ContactSchema* DocumentSchema::zqContact() const
{
    return zqGetRecord<ContactSchema>(managedObjectContext(), stringValue(attr::contact));
}

CategorySchema* DocumentSchema::zqCategory() const
{
    return zqGetRecord<CategorySchema>(managedObjectContext(), stringValue(attr::category));
}

QString DocumentSchema::zqContactTitle() const
{
    const ContactSchema* contact = zqContact();
    return contact ? contact->title() : QString();
}

QString DocumentSchema::zqCategoryTitle() const
{
    const CategorySchema* category = zqCategory();
    return category ? category->title() : QString();
}

BaseSchema* DocumentSchema::assignByTitle(const QString& entityName, const QString& title, const QString& uid)
{
    ManagedObjectContext* moc = managedObjectContext();
    if (!moc)
        return nullptr;
    const QString cleaned = mura::collapse(mura::strip(title));
    if (cleaned.isEmpty())
        return nullptr;

    const ManagedObjectContextPtr parent = moc->parent();
    if (!parent) {
        std::lock_guard lock(*monitorFor(moc));
        if (ManagedObject* found = firstWithTitle(moc, entityName, cleaned))
            return dynamic_cast<BaseSchema*>(found);
        return dynamic_cast<BaseSchema*>(insertWithTitle(moc, entityName, cleaned, uid));
    }

    if (ManagedObject* found = firstWithTitle(moc, entityName, cleaned))
        return dynamic_cast<BaseSchema*>(found);
    // Created in the parent so that sibling contexts see it. The lock is taken on the parent's
    // queue only, never while waiting for another queue, so callers on either side cannot block
    // each other; the parent looks again under the lock, so two children meeting the same new name
    // make one record.
    std::optional<ObjectID> createdID;
    parent->performAndWait([&] {
        std::lock_guard lock(*monitorFor(parent.get()));
        ManagedObject* record = firstWithTitle(parent.get(), entityName, cleaned);
        if (!record) {
            record = insertWithTitle(parent.get(), entityName, cleaned, uid);
            if (!record)
                return;
            parent->zqSaveAndHandleError();
        }
        createdID = record->objectID();
    });
    if (!createdID)
        return nullptr;
    return dynamic_cast<BaseSchema*>(moc->existingObjectWithID(*createdID).value_or(nullptr));
}
