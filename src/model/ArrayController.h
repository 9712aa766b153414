#pragma once

#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"
#include "store/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A list of the not-deleted records of one entity for pick lists and other views: fetched sorted
// from a context, shown through an optional filter. Lives on the context's queue (the main thread
// for the main context). While it prepares its content automatically, a change in the context
// makes it fetch again when its content is next read, so that a burst of changes costs one fetch.
class ArrayController
{
public:
    // A controller already filled with the entity's not-deleted records.
    static std::unique_ptr<ArrayController> arrayController(const ManagedObjectContextPtr& moc,
                                                            const QString& entityName,
                                                            const PredicatePtr& filterPredicate = {},
                                                            const QList<SortDescriptor>& sortDescriptors = {});
    // A pick list: the entity's live records (neither deleted nor archived shown), by title in the
    // user's collation, ignoring case.
    static std::unique_ptr<ArrayController> pickList(const ManagedObjectContextPtr& moc, const QString& entityName);
    ArrayController() = default;
    ~ArrayController();
    ArrayController(const ArrayController&) = delete;
    ArrayController& operator=(const ArrayController&) = delete;

    void setManagedObjectContext(const ManagedObjectContextPtr& moc);
    ManagedObjectContextPtr managedObjectContext() const { return m_context.lock(); }
    const QString& entityName() const { return m_entityName; }
    void setEntityName(const QString& entityName) { m_entityName = entityName; }
    void setSortDescriptors(const QList<SortDescriptor>& sortDescriptors) { m_sortDescriptors = sortDescriptors; }
    void setFetchPredicate(const PredicatePtr& predicate) { m_fetchPredicate = predicate; }
    // Applied to the content for display only; never part of the fetch.
    void setFilterPredicate(const PredicatePtr& predicate) { m_filterPredicate = predicate; }
    void setAutomaticallyPreparesContent(bool automatic);

    // Refills the content from the context at once; a failed fetch (logged) keeps the old content.
    void forceLoad();

    // Every fetched record, and those the filter lets through.
    const QList<ManagedObject*>& content();
    QList<ManagedObject*> arrangedObjects();
    // The sort key's text of the records the filter lets through ("title" for a pick list).
    QStringList arrangedValues(const QString& key);

private:
    void stopObserving();

    std::weak_ptr<ManagedObjectContext> m_context;
    QString m_entityName;
    PredicatePtr m_fetchPredicate;
    PredicatePtr m_filterPredicate;
    QList<SortDescriptor> m_sortDescriptors;
    QList<ManagedObject*> m_content;
    bool m_automatic = false;
    bool m_stale = false;
    int m_observer = 0;
};
