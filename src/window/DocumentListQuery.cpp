#include "window/DocumentListQuery.h"

#include "foundation/Executor.h"
#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "store/ManagedObjectContext.h"
#include "store/TextFolding.h"

#include <QThread>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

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

// As compareForSort() of the values, without making them for the columns the list sorts by.
int compareForSort(const DocumentRow& a, const DocumentRow& b, DocumentRow::Key key)
{
    const bool absentA = !a.has(key), absentB = !b.has(key);
    if (absentA || absentB)
        return absentA == absentB ? 0 : (absentA ? -1 : 1);
    switch (key) {
    case DocumentRow::Title: return textfolding::localizedCompare(a.title(), b.title(), true);
    case DocumentRow::ContactTitle: return textfolding::localizedCompare(a.contactTitle(), b.contactTitle(), true);
    case DocumentRow::Date: return a.date() < b.date() ? -1 : (b.date() < a.date() ? 1 : 0);
    case DocumentRow::Gross: return *a.gross() < *b.gross() ? -1 : (*b.gross() < *a.gross() ? 1 : 0);
    default: return compareForSort(a.value(key), b.value(key));
    }
}

} // namespace

QHash<QString, QString> DocumentListQuery::titles(ManagedObjectContext& context, const QString& entity)
{
    QHash<QString, QString> titles;
    const auto found = context.executeValuesFetch(FetchRequest(entity, Predicate::parse(kNotDeletedPredicate)),
                                                  {attr::uid, attr::title});
    if (!found) {
        ManagedObjectContext::handleError(found.error());
        return titles;
    }
    for (const QVector<QVariant>& values : *found)
        titles.insert(values[0].toString(), values[1].toString());
    return titles;
}

std::optional<QVector<DocumentRow>> DocumentListQuery::fetch(ManagedObjectContext& context,
                                                             const std::atomic<bool>& cancelled, qint64 limit) const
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

    const QHash<QString, QString> contacts = titles(context, QStringLiteral("ContactSchema"));
    const QHash<QString, QString> categories = titles(context, QStringLiteral("CategorySchema"));
    const QHash<QString, QString> tags = titles(context, QStringLiteral("TagSchema"));
    if (cancelled)
        return std::nullopt;

    request.fetchLimit = limit;
    // Only the values the rows are made of are read, without an object per document.
    auto fetched = context.executeValuesFetch(request, DocumentRow::fetchedKeys());
    if (!fetched) {
        ManagedObjectContext::handleError(fetched.error());
        return QVector<DocumentRow>();
    }
    // The rows of a large node are made on a few threads, each its own stretch.
    const qsizetype count = fetched->size();
    QVector<DocumentRow> rows(count);
    DocumentRow* const out = rows.data(); // detached once here, written by the threads in place
    const auto make = [&](qsizetype from, qsizetype to) {
        DocumentRow::Maker maker(contacts, categories, tags);
        for (qsizetype i = from; i < to && !cancelled; ++i)
            out[i] = maker.make(fetched->at(i));
    };
    constexpr qsizetype kRowsPerThread = 5000;
    constexpr int kMostThreads = 4;
    const qsizetype threads =
        std::clamp<qsizetype>(count / kRowsPerThread, 1, std::clamp(QThread::idealThreadCount() / 2, 1, kMostThreads));
    std::vector<std::function<void()>> stretches;
    const qsizetype stretch = (count + threads - 1) / threads;
    for (qsizetype t = 0; t < threads; ++t) {
        const qsizetype from = t * stretch, to = std::min(count, (t + 1) * stretch);
        stretches.emplace_back([&make, from, to] { make(from, to); });
    }
    Executor::store().runTogether(std::move(stretches));
    if (cancelled)
        return std::nullopt;
    if (user) {
        const int key = DocumentRow::keyOf(user->key);
        const bool ascending = user->ascending;
        std::stable_sort(rows.begin(), rows.end(), [&](const DocumentRow& a, const DocumentRow& b) {
            const int c = key < 0 ? 0 : compareForSort(a, b, DocumentRow::Key(key));
            return ascending ? c < 0 : c > 0;
        });
    }
    return rows;
}
