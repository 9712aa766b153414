/*
 * Keeps a cached list of one entity's records and refreshes it lazily. The setters fetch nothing,
 * so a caller configures the controller first and then calls forceLoad(), as the factory does. A
 * context change only sets m_stale, and the next content() call sees the flag and fetches. The
 * filter predicate runs over the cached list on each arrangedObjects() call, so changing it needs
 * no new fetch.
 */
#include "model/ArrayController.h"

#include "foundation/MuraLogger.h"
#include "model/FetchPredicates.h"

std::unique_ptr<ArrayController> ArrayController::arrayController(const ManagedObjectContextPtr& moc,
                                                                  const QString& entityName,
                                                                  const PredicatePtr& filterPredicate,
                                                                  const QList<SortDescriptor>& sortDescriptors)
{
    auto controller = std::make_unique<ArrayController>();
    controller->setManagedObjectContext(moc);
    if (!sortDescriptors.isEmpty())
        controller->setSortDescriptors(sortDescriptors);
    controller->setEntityName(entityName);
    controller->setFetchPredicate(Predicate::parse(kNotDeletedPredicate));
    controller->setFilterPredicate(filterPredicate);
    // Observing starts before the first fetch, so no change can slip in between the two unnoticed.
    controller->setAutomaticallyPreparesContent(true);
    controller->forceLoad();
    return controller;
}

std::unique_ptr<ArrayController> ArrayController::pickList(const ManagedObjectContextPtr& moc,
                                                           const QString& entityName)
{
    return arrayController(
        moc, entityName, Predicate::parse(kNotDeletedNotArchivedPredicate),
        {SortDescriptor(QStringLiteral("title"), true, SortDescriptor::Comparison::LocalizedCaseInsensitive)});
}

ArrayController::~ArrayController()
{
    stopObserving();
}

void ArrayController::stopObserving()
{
    if (m_observer == 0)
        return;
    // The context is held weakly, so it may be gone by now; then there is nothing to unregister
    // from and only the id is reset.
    if (const ManagedObjectContextPtr context = m_context.lock())
        context->removeObserver(m_observer);
    m_observer = 0;
}

void ArrayController::setManagedObjectContext(const ManagedObjectContextPtr& moc)
{
    // Must run before m_context is replaced: the observer id belongs to the old context.
    stopObserving();
    m_context = moc;
    setAutomaticallyPreparesContent(m_automatic);
}

void ArrayController::setAutomaticallyPreparesContent(bool automatic)
{
    m_automatic = automatic;
    stopObserving();
    const ManagedObjectContextPtr context = m_context.lock();
    if (!automatic || !context)
        return;
    // The callback captures this, which is why the destructor unregisters it and the class cannot
    // be copied.
    m_observer = context->addObserver(ContextEvent::ObjectsDidChange,
                                      [this](ManagedObjectContext&, const ChangeSet&) { m_stale = true; });
}

void ArrayController::forceLoad()
{
    if (m_entityName.isEmpty())
        return;
    FetchRequest request(m_entityName, m_fetchPredicate ? m_fetchPredicate : Predicate::parse(kNotDeletedPredicate));
    request.sortDescriptors = m_sortDescriptors;
    const ManagedObjectContextPtr context = m_context.lock();
    if (!context)
        return;
    // Cleared before the fetch, so a change reported during it marks the list stale again. After a
    // failed fetch the flag stays clear: the next try comes with the next change or an explicit
    // forceLoad().
    m_stale = false;
    const auto result = context->executeFetchRequest(request);
    if (!result) {
        MuraLogger::warning(QStringLiteral("Failed to fetch data: ") + result.error().description);
        return;
    }
    m_content = *result;
}

const QList<ManagedObject*>& ArrayController::content()
{
    if (m_stale)
        forceLoad();
    return m_content;
}

QList<ManagedObject*> ArrayController::arrangedObjects()
{
    const QList<ManagedObject*>& fetched = content();
    if (!m_filterPredicate)
        return fetched;
    QList<ManagedObject*> shown;
    // A record whose entity does not validate against the filter is left out without being
    // evaluated.
    for (ManagedObject* object : fetched)
        if (m_filterPredicate->validate(object->entity()) && m_filterPredicate->evaluate(*object))
            shown.append(object);
    return shown;
}

QStringList ArrayController::arrangedValues(const QString& key)
{
    QStringList values;
    for (const ManagedObject* object : arrangedObjects())
        values.append(object->value(key).toString());
    return values;
}
