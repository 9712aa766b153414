#include "window/DocumentListQuery.h"

#include "model/DocumentSchema.h"
#include "store/ManagedObjectContext.h"
#include "store/TextFolding.h"

#include <algorithm>

namespace {

QHash<QString, QString> titlesOf(ManagedObjectContext& context, const QString& entity)
{
    QHash<QString, QString> titles;
    for (ManagedObject* object : context.zqFetch(entity, Predicate::parse(QStringLiteral("(deleted_ <> TRUE)"))))
        titles.insert(object->value(QStringLiteral("uid")).toString(),
                      object->value(QStringLiteral("title")).toString());
    return titles;
}

int compareForSort(const QVariant& a, const QVariant& b)
{
    const bool absentA = !a.isValid() || a.isNull(), absentB = !b.isValid() || b.isNull();
    if (absentA || absentB)
        return absentA == absentB ? 0 : (absentA ? -1 : 1);
    if (a.typeId() == QMetaType::QString)
        return textfolding::localizedCompare(a.toString(), b.toString(), true);
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    const QPartialOrdering order = QVariant::compare(a, b);
    return order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
}

} // namespace

std::optional<QVector<DocumentRow>> DocumentListQuery::fetch(ManagedObjectContext& context,
                                                             const std::atomic<bool>& cancelled) const
{
    QList<PredicatePtr> parts;
    if (node)
        parts.append(node);
    if (filter)
        parts.append(filter);
    FetchRequest request(QStringLiteral("DocumentSchema"), parts.isEmpty()     ? PredicatePtr()
                                                           : parts.size() == 1 ? parts.first()
                                                                               : Predicate::andPredicate(parts));
    request.sortDescriptors = sorting;

    const QHash<QString, QString> contacts = titlesOf(context, QStringLiteral("ContactSchema"));
    const QHash<QString, QString> categories = titlesOf(context, QStringLiteral("CategorySchema"));
    const QHash<QString, QString> tags = titlesOf(context, QStringLiteral("TagSchema"));
    if (cancelled)
        return std::nullopt;

    QVector<DocumentRow> rows;
    const QList<ManagedObject*> objects = context.zqFetchRequest(request);
    rows.reserve(objects.size());
    for (ManagedObject* object : objects) {
        if (cancelled)
            return std::nullopt;
        const auto* document = dynamic_cast<const DocumentSchema*>(object);
        if (!document)
            continue;
        rows.append(DocumentRow::fromDocument(*document, contacts, categories, tags));
    }
    if (user) {
        const QString key = user->key;
        const bool ascending = user->ascending;
        std::stable_sort(rows.begin(), rows.end(), [&](const DocumentRow& a, const DocumentRow& b) {
            const int c = compareForSort(a.value(key), b.value(key));
            return ascending ? c < 0 : c > 0;
        });
    }
    return rows;
}
