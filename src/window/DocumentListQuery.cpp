/*
 * Reads the rows of a document list from a context and puts them in order. fetchOrdered() joins
 * the query's conditions into one request, looks up the titles of contacts, categories and tags,
 * makes the rows on up to four threads and, when the user picked a column, sorts them by it.
 * merged() later places the rows of a few changed documents in a list fetched earlier, so its
 * comparison has to agree with the order fetchOrdered() produced; both use compareForSort() for
 * the user's column.
 */
#include "window/DocumentListQuery.h"

#include "foundation/Executor.h"
#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "store/ManagedObjectContext.h"
#include "store/ManagedObjectModel.h"
#include "store/RecordOrder.h"
#include "store/TextFolding.h"

#include <QThread>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// Absent values come before present ones and equal each other. The type of `a` picks the
// comparison, so both values are expected to come from the same column.
int compareForSort(const QVariant& a, const QVariant& b)
{
    const bool absentA = !a.isValid() || a.isNull(), absentB = !b.isValid() || b.isNull();
    if (absentA || absentB)
        return absentA == absentB ? 0 : (absentA ? -1 : 1);
    if (a.typeId() == QMetaType::QString)
        return textfolding::localizedCompare(a.toString(), b.toString(), true);
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    // Values that cannot be ordered against each other give Unordered, which ends up as 0, a tie.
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

// Maps uid to title for the records of an entity that are not deleted. A failed read is reported
// and gives an empty map, so the documents are still fetched, only without these titles.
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

// Cancelled and failed both come back as nothing; only a failure is reported first. No order is
// asked for, so these rows cannot be passed to merged() as a base.
std::optional<QVector<DocumentRow>> DocumentListQuery::fetch(ManagedObjectContext& context,
                                                             const std::atomic<bool>& cancelled, qint64 limit) const
{
    StoreResult<std::optional<FetchedRows>> fetched = fetchOrdered(context, cancelled, limit, nullptr, false);
    if (!fetched) {
        ManagedObjectContext::handleError(fetched.error());
        return std::nullopt;
    }
    if (!*fetched)
        return std::nullopt;
    return std::move((*fetched)->rows);
}

// Has three outcomes: a failure, an empty optional when cancelled, or the rows. `order` is filled
// only if it was asked for and the query can merge; otherwise it stays empty, and the list model
// then fetches the whole node at the next change.
StoreResult<std::optional<FetchedRows>> DocumentListQuery::fetchOrdered(ManagedObjectContext& context,
                                                                        const std::atomic<bool>& cancelled,
                                                                        qint64 limit, const QSet<QString>* uids,
                                                                        bool withOrder) const
{
    QList<PredicatePtr> parts;
    if (node)
        parts.append(node);
    if (filter)
        parts.append(filter);
    if (uids)
        parts.append(
            Predicate::parse(QStringLiteral("uid IN %@"), {QVariant(QStringList(uids->cbegin(), uids->cend()))}));
    FetchRequest request(QStringLiteral("DocumentSchema"), parts.isEmpty()     ? PredicatePtr()
                                                           : parts.size() == 1 ? parts.first()
                                                                               : Predicate::andPredicate(parts));
    request.sortDescriptors = sorting;

    const QHash<QString, QString> contacts = titles(context, QStringLiteral("ContactSchema"));
    const QHash<QString, QString> categories = titles(context, QStringLiteral("CategorySchema"));
    const QHash<QString, QString> tags = titles(context, QStringLiteral("TagSchema"));
    if (cancelled)
        return std::optional<FetchedRows>();

    // The limit cuts in the store's order, before the user's column is applied below: with both,
    // only the rows read are sorted, not the node's first rows by that column.
    request.fetchLimit = limit;
    // Only the values the rows are made of are read, without an object per document; a fetch for
    // placing rows later reads the sort key and the store keys too.
    const bool ordered = withOrder && canMerge();
    QStringList keys = DocumentRow::fetchedKeys();
    // The sort key is appended after the row's own keys, so its column is the key count before the
    // append; -1 means there is none to read.
    const qsizetype orderColumn = ordered && !sorting.isEmpty() ? keys.size() : -1;
    if (orderColumn >= 0)
        keys.append(sorting.first().key);
    QVector<qint64> storeKeys;
    auto fetched = context.executeValuesFetch(request, keys, ordered ? &storeKeys : nullptr);
    if (!fetched)
        return Failure{fetched.error()};
    // The rows of a large node are made on a few threads, each its own stretch.
    const qsizetype count = fetched->size();
    FetchedRows result;
    result.rows.resize(count);
    DocumentRow* const out = result.rows.data(); // detached once here, written by the threads in place
    // Each stretch has its own Maker and writes only its own indexes, so the threads need no lock.
    // A cancelled stretch leaves default rows behind, which the check after the run discards.
    const auto make = [&](qsizetype from, qsizetype to) {
        DocumentRow::Maker maker(contacts, categories, tags);
        for (qsizetype i = from; i < to && !cancelled; ++i)
            out[i] = maker.make(fetched->at(i));
    };
    constexpr qsizetype kRowsPerThread = 5000;
    constexpr int kMostThreads = 4;
    // For example, 12000 rows with 8 ideal threads: 12000 / 5000 = 2, within the cap of 4, so two
    // stretches. Fewer than 10000 rows stay in one.
    const qsizetype threads =
        std::clamp<qsizetype>(count / kRowsPerThread, 1, std::clamp(QThread::idealThreadCount() / 2, 1, kMostThreads));
    std::vector<std::function<void()>> stretches;
    // Rounded up so that no row is left over: 10001 rows on 2 threads give 5001, so the ranges are
    // 0 to 5001 and 5001 to 10001.
    const qsizetype stretch = (count + threads - 1) / threads;
    for (qsizetype t = 0; t < threads; ++t) {
        const qsizetype from = t * stretch, to = std::min(count, (t + 1) * stretch);
        stretches.emplace_back([&make, from, to] { make(from, to); });
    }
    // The stretches refer to locals of this call and the rows are read right after it, so it must
    // not return before all have ended.
    Executor::store().runTogether(std::move(stretches));
    if (cancelled)
        return std::optional<FetchedRows>();
    // Taken while rows and values still share their indexes, so before the user's sort moves the
    // rows.
    if (ordered && storeKeys.size() == count) {
        result.order.resize(count);
        for (qsizetype i = 0; i < count; ++i)
            result.order[i] = {orderColumn >= 0 ? fetched->at(i).at(orderColumn) : QVariant(), storeKeys[i]};
    }
    if (user) {
        const int key = DocumentRow::keyOf(user->key);
        const bool ascending = user->ascending;
        const auto before = [&](const DocumentRow& a, const DocumentRow& b) {
            const int c = key < 0 ? 0 : compareForSort(a, b, DocumentRow::Key(key));
            // Descending flips the test instead of reversing the result, so in both directions the
            // stable sort leaves ties in the store's order. An unknown key makes all rows tie and
            // changes nothing.
            return ascending ? c < 0 : c > 0;
        };
        if (result.order.isEmpty()) {
            std::stable_sort(result.rows.begin(), result.rows.end(), before);
        } else {
            // The rows and their order go together.
            QVector<qsizetype> by(count);
            std::iota(by.begin(), by.end(), 0);
            // Indexes are sorted first and the rows moved afterwards, since the comparison reads
            // the rows in their original places.
            std::stable_sort(by.begin(), by.end(),
                             [&](qsizetype a, qsizetype b) { return before(result.rows[a], result.rows[b]); });
            FetchedRows sorted;
            sorted.rows.reserve(count);
            sorted.order.reserve(count);
            for (qsizetype i : by) {
                sorted.rows.append(std::move(result.rows[i]));
                sorted.order.append(std::move(result.order[i]));
            }
            result = std::move(sorted);
        }
    }
    return std::optional<FetchedRows>(std::move(result));
}

// Merges two sorted lists in one pass; each must have an order entry per row. With base A, B, C,
// changed {B} and a fetched B that now sorts after C, the result is A, C, B. A changed document
// missing from `fetched`, deleted or no longer matching, simply drops out.
FetchedRows DocumentListQuery::merged(const FetchedRows& base, const QSet<QString>& changed, FetchedRows fetched,
                                      const EntityDescription& entity) const
{
    const int userKey = user ? DocumentRow::keyOf(user->key) : -1;
    const AttributeDescription* sortAttribute = sorting.isEmpty() ? nullptr : entity.attribute(sorting.first().key);
    // The order the fetch made: the user's column first, then the store's key and the record.
    const auto compare = [&](const DocumentRow& a, const DocumentOrder& oa, const DocumentRow& b,
                             const DocumentOrder& ob) {
        if (user && userKey >= 0) {
            const int c = compareForSort(a, b, DocumentRow::Key(userKey));
            if (c != 0)
                return user->ascending ? c : -c;
        }
        if (sortAttribute) {
            const int c = recordorder::compareValues(sorting.first(), *sortAttribute, oa.value, ob.value);
            if (c != 0)
                return c;
        }
        // The store key settles the remaining ties, in ascending order whatever the direction of
        // the columns.
        return oa.key < ob.key ? -1 : (oa.key > ob.key ? 1 : 0);
    };
    // The fetched rows come in the store's order; a column of the user's sorted them already.
    FetchedRows result;
    result.rows.reserve(base.rows.size() + fetched.rows.size());
    result.order.reserve(base.rows.size() + fetched.rows.size());
    qsizetype next = 0;
    // Moves over the fetched rows that sort before `row`, or all that are left when it is null. On
    // a tie the base row goes first.
    const auto takeBefore = [&](const DocumentRow* row, const DocumentOrder* order) {
        while (next < fetched.rows.size()
               && (!row || compare(fetched.rows[next], fetched.order[next], *row, *order) < 0)) {
            result.rows.append(std::move(fetched.rows[next]));
            result.order.append(std::move(fetched.order[next]));
            ++next;
        }
    };
    for (qsizetype i = 0; i < base.rows.size(); ++i) {
        const DocumentRow& row = base.rows[i];
        // The old copy is skipped before any comparison, so fetched rows are placed only against
        // rows that stay.
        if (changed.contains(row.uid()))
            continue;
        takeBefore(&row, &base.order[i]);
        result.rows.append(row);
        result.order.append(base.order[i]);
    }
    takeBefore(nullptr, nullptr);
    return result;
}
