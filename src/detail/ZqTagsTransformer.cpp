/*
 * Converts between tag records and their titles, and completes a typed beginning of a title. Both
 * records and pickList ask m_context anew on each call, and without a context the results are
 * empty. records queries the store title by title and creates what it does not find, while
 * completions filters the cached list in m_pickList, which pickList replaces when the context has
 * changed.
 */
#include "detail/ZqTagsTransformer.h"

#include "foundation/MuraLogger.h"
#include "model/FetchPredicates.h"
#include "model/TagSchema.h"
#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"

#include <QCollator>

#include <algorithm>
#include <utility>

ZqTagsTransformer::ZqTagsTransformer(ContextSource context) : m_context(std::move(context))
{
}

QVariant ZqTagsTransformer::transformedValue(const QVariant& value) const
{
    // canConvert alone would also accept types that Qt can convert, so the exact type is required
    // too.
    if (!value.canConvert<QList<TagSchema*>>() || value.metaType() != QMetaType::fromType<QList<TagSchema*>>())
        return {};
    return titles(value.value<QList<TagSchema*>>());
}

QVariant ZqTagsTransformer::reverseTransformedValue(const QVariant& value) const
{
    if (value.metaType() != QMetaType::fromType<QStringList>())
        return QVariant::fromValue(QList<TagSchema*>());
    return QVariant::fromValue(records(value.toStringList()));
}

QStringList ZqTagsTransformer::titles(const QList<TagSchema*>& tags)
{
    QStringList result;
    for (const TagSchema* tag : tags)
        if (tag && !tag->title().isEmpty())
            result.append(tag->title());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(result.begin(), result.end(), collator);
    return result;
}

QList<TagSchema*> ZqTagsTransformer::records(const QStringList& titles) const
{
    QList<TagSchema*> result;
    ManagedObjectContext* moc = m_context ? m_context() : nullptr;
    if (!moc)
        return result;
    for (const QString& title : titles) {
        const QString trimmed = title.trimmed();
        if (trimmed.isEmpty())
            continue;
        FetchRequest request(
            QString::fromUtf16(TagSchema::kEntityName),
            Predicate::withFormat(kNotDeletedPredicate + QStringLiteral(" AND title ==[cd] %@"), trimmed));
        // One match is enough: where several tags differ only in case or accents, the first one
        // the store returns is taken.
        request.fetchLimit = 1;
        const auto found = moc->executeFetchRequest(request);
        if (!found.ok()) {
            MuraLogger::warning(QStringLiteral("#detail Error fetching tags: ") + found.error().description);
            // A failed fetch skips the title instead of creating a tag, since one may exist that
            // the fetch could not report.
            continue;
        }
        TagSchema* tag = found.value().isEmpty() ? nullptr : dynamic_cast<TagSchema*>(found.value().first());
        if (!tag)
            tag = BaseSchema::zqCreateRecord<TagSchema>(moc, {}, trimmed);
        if (tag)
            result.append(tag);
    }
    return result;
}

QStringList ZqTagsTransformer::completions(const QString& substring) const
{
    ArrayController* list = pickList();
    if (!list)
        return {};
    // Tags made a moment ago count too, before the context has announced them.
    list->forceLoad();
    // The store's own matching, so that case and accents fold as in its fetches.
    const PredicatePtr beginsWith = Predicate::withFormat(QStringLiteral("title BEGINSWITH[cd] %@"), substring);
    QStringList result;
    for (ManagedObject* object : list->arrangedObjects())
        if (auto* tag = dynamic_cast<TagSchema*>(object); tag && !tag->title().isEmpty() && beginsWith->evaluate(*tag))
            result.append(tag->title());
    return result;
}

ArrayController* ZqTagsTransformer::pickList() const
{
    ManagedObjectContext* moc = m_context ? m_context() : nullptr;
    if (!moc)
        return nullptr;
    // A list is bound to the context it was made for. Without this comparison, completions would
    // go on offering the tags of the previous library after another one is opened.
    if (!m_pickList || m_pickList->managedObjectContext().get() != moc)
        m_pickList = ArrayController::pickList(moc->shared_from_this(), QString::fromUtf16(TagSchema::kEntityName));
    return m_pickList.get();
}
