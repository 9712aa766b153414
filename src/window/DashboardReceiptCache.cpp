#include "window/DashboardReceiptCache.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "model/TagSchema.h"

#include "store/ManagedObjectContext.h"
#include "store/PersistentStore.h"

namespace {

// The tables a receipt's values come from.
const QStringList& watchedEntities()
{
    static const QStringList names = {
        QString::fromUtf16(DocumentSchema::kEntityName), QString::fromUtf16(ContactSchema::kEntityName),
        QString::fromUtf16(CategorySchema::kEntityName), QString::fromUtf16(TagSchema::kEntityName),
        QString::fromUtf16(SettingsSchema::kEntityName)};
    return names;
}

bool touchesWatched(const ChangeSet& changes)
{
    for (const QList<ObjectChange>* list : {&changes.inserted, &changes.updated, &changes.deleted, &changes.refreshed})
        for (const ObjectChange& change : *list)
            if (watchedEntities().contains(change.entityName))
                return true;
    return false;
}

} // namespace

DashboardReceiptCache::DashboardReceiptCache(const std::shared_ptr<ManagedObjectContext>& main)
    : m_main(main), m_mainAddress(main.get())
{
    if (!main)
        return;
    m_observer = main->addObserver(ContextEvent::ObjectsDidChange,
                                   [edits = m_edits](ManagedObjectContext&, const ChangeSet& changes) {
                                       if (touchesWatched(changes))
                                           ++*edits;
                                   });
}

DashboardReceiptCache::~DashboardReceiptCache()
{
    if (const auto main = m_main.lock(); main && m_observer >= 0)
        main->removeObserver(m_observer);
}

bool DashboardReceiptCache::isFor(const ManagedObjectContext& main) const
{
    return &main == m_mainAddress && !m_main.expired();
}

DashboardReceiptCache::Stamp DashboardReceiptCache::stamp() const
{
    Stamp stamp;
    // The edits first: a change that the main context saves meanwhile then shows in the writes.
    stamp.edits = m_edits->load();
    const auto main = m_main.lock();
    const PersistentStore* store = main ? main->persistentStore().get() : nullptr;
    if (!store)
        return stamp;
    for (const QString& name : watchedEntities())
        if (const EntityDescription* entity = main->model().entity(name))
            stamp.writes += store->writeCount(*entity);
    return stamp;
}

std::shared_ptr<const DashboardReceiptCache::Contents>
DashboardReceiptCache::find(const Stamp& now, const QString& currency, bool paymentDateSignificant) const
{
    std::lock_guard guard(m_lock);
    if (!m_contents || !(m_readAt == now) || m_currency != currency
        || m_paymentDateSignificant != paymentDateSignificant)
        return nullptr;
    return m_contents;
}

void DashboardReceiptCache::keep(const Stamp& readAt, const QString& currency, bool paymentDateSignificant,
                                 std::shared_ptr<const Contents> contents)
{
    std::lock_guard guard(m_lock);
    m_readAt = readAt;
    m_currency = currency;
    m_paymentDateSignificant = paymentDateSignificant;
    m_contents = std::move(contents);
}
