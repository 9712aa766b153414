#include "window/DashboardSnapshot.h"

#include "window/DashboardReceiptCache.h"
#include "window/DocumentListQuery.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/FetchPredicates.h"
#include "model/TagSchema.h"

#include "store/ManagedObjectContext.h"
#include "store/PersistentStore.h"

#include "foundation/Executor.h"

#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Up to this many documents are looked up by uid; more are found among all live documents.
constexpr qsizetype kMostLookedUp = 1000;

// The stretches' lists in one, each moved into its place on a thread of its own.
template <typename T>
QList<T> joined(std::vector<QList<T>>& parts)
{
    if (parts.size() == 1)
        return std::move(parts.front());
    std::vector<qsizetype> offsets;
    qsizetype count = 0;
    for (const QList<T>& part : parts) {
        offsets.push_back(count);
        count += part.size();
    }
    QList<T> all(count);
    T* const out = all.data(); // detached once here, written by the threads in place
    std::vector<std::function<void()>> moves;
    for (size_t t = 0; t < parts.size(); ++t)
        moves.emplace_back([&, t] {
            std::move(parts[t].begin(), parts[t].end(), out + offsets[t]);
            parts[t] = {};
        });
    Executor::store().runTogether(std::move(moves));
    return all;
}

// The receipts of the wanted documents among all, in their order; all of them without a copy when
// every one is wanted.
QList<DashboardReceipt> wantedAmong(const DashboardReceiptCache::Contents& all, const QSet<QString>& wanted)
{
    QList<qsizetype> found;
    found.reserve(all.uids.size());
    for (qsizetype i = 0; i < all.uids.size(); ++i)
        if (wanted.contains(all.uids.at(i)))
            found.append(i);
    if (found.size() == all.receipts.size())
        return all.receipts;
    QList<DashboardReceipt> receipts;
    receipts.reserve(found.size());
    for (qsizetype i : std::as_const(found))
        receipts.append(all.receipts.at(i));
    return receipts;
}

} // namespace

std::optional<DashboardSnapshot> DashboardSnapshot::read(ManagedObjectContext& main, const QStringList& uids,
                                                         bool paymentDateSignificant, const QString& currency,
                                                         const std::function<bool()>& cancelled,
                                                         DashboardReceiptCache* cache)
{
    const auto stopped = [&] { return cancelled && cancelled(); };
    const bool few = uids.size() <= kMostLookedUp;
    if (few)
        cache = nullptr;
    // Taken before anything is read: a change made while reading makes the result stale.
    const DashboardReceiptCache::Stamp stamp = cache ? cache->stamp() : DashboardReceiptCache::Stamp();
    const auto kept = cache ? cache->find(stamp, currency, paymentDateSignificant) : nullptr;
    if (kept) {
        DashboardSnapshot snapshot;
        snapshot.receipts = wantedAmong(*kept, QSet<QString>(uids.cbegin(), uids.cend()));
        snapshot.tags = kept->tags;
        return snapshot;
    }

    const ManagedObjectContextPtr context = main.zqPrivateMOC();
    if (!context)
        return std::nullopt;
    const QString entityName = QString::fromUtf16(DocumentSchema::kEntityName);
    DashboardSnapshot snapshot;
    DashboardReceipt::Lookup lookup;
    std::optional<std::pair<qint64, qint64>> bounds;
    // The titles and tags (small tables) first, and the span of the documents' keys; meanwhile the
    // set of the wanted documents when there are many.
    QSet<QString> wanted;
    std::vector<std::function<void()>> first;
    first.emplace_back([&] {
        context->performAndWait([&] {
            lookup.contactTitles = DocumentListQuery::titles(*context, QString::fromUtf16(ContactSchema::kEntityName));
            lookup.categoryTitles =
                DocumentListQuery::titles(*context, QString::fromUtf16(CategorySchema::kEntityName));
            const auto tags =
                context->executeValuesFetch(FetchRequest(QString::fromUtf16(TagSchema::kEntityName),
                                                         Predicate::parse(kNotDeletedNotArchivedPredicate)),
                                            {attr::uid, attr::title});
            if (!tags) {
                ManagedObjectContext::handleError(tags.error());
                return;
            }
            for (const QVector<QVariant>& values : *tags)
                snapshot.tags.append(
                    {AttributeDescription::textOf(values.value(0)), AttributeDescription::textOf(values.value(1))});
        });
        if (few)
            return;
        const EntityDescription* entity = main.model().entity(entityName);
        const PersistentStorePtr& store = main.persistentStore();
        if (!entity || !store)
            return;
        if (auto span = store->keyBounds(*entity))
            bounds = *span;
        else
            ManagedObjectContext::handleError(span.error());
    });
    if (!few)
        first.emplace_back([&] { wanted = QSet<QString>(uids.cbegin(), uids.cend()); });
    Executor::store().runTogether(std::move(first));
    if (stopped())
        return std::nullopt;

    // Many documents are found among all live ones, which reading the table gives faster than a
    // long list of uids: in a few stretches of keys at once, each in a context of its own, its
    // receipts made on the thread that read it. The stretches follow each other, so the receipts
    // come in the order of one read of the whole table. For the cache every live document's
    // receipt is made, else only the wanted ones.
    constexpr qint64 kDocumentsPerThread = 5000;
    constexpr int kMostThreads = 4;
    const qint64 span = bounds ? bounds->second - bounds->first + 1 : 0;
    const int threads = few ? 1
                            : int(std::clamp<qint64>(span / kDocumentsPerThread, 1,
                                                     std::clamp(QThread::idealThreadCount() / 2, 1, kMostThreads)));
    const qint64 stretch = threads > 1 ? (span + threads - 1) / threads : 0;
    std::vector<QList<DashboardReceipt>> made(threads);
    std::vector<QStringList> madeUids(threads);
    std::vector<std::function<void()>> parts;
    std::atomic<bool> failed{false};
    for (int t = 0; t < threads; ++t) {
        parts.emplace_back([&, t] {
            FetchRequest request(entityName);
            if (few) {
                QVariantList listed;
                for (const QString& uid : uids)
                    listed.append(uid);
                request.predicate =
                    Predicate::parse(kNotDeletedPredicate + QStringLiteral(" AND uid IN %@"), {QVariant(listed)});
            } else {
                request.predicate = Predicate::parse(kNotDeletedPredicate);
                // The first and the last stretch are open, for keys beyond the stored ones.
                if (t > 0)
                    request.keysFrom = bounds->first + t * stretch;
                if (t + 1 < threads)
                    request.keysBefore = bounds->first + (t + 1) * stretch;
            }
            const ManagedObjectContextPtr reader = t == 0 ? context : main.zqPrivateMOC();
            if (!reader) {
                failed = true;
                return;
            }
            QList<QVector<QVariant>> documents;
            reader->performAndWait([&] {
                auto found = reader->executeValuesFetch(request, DashboardReceipt::fetchedKeys());
                if (!found) {
                    ManagedObjectContext::handleError(found.error());
                    failed = true;
                    return;
                }
                documents = std::move(*found);
            });
            if (failed || stopped())
                return;
            QList<DashboardReceipt>& out = made[t];
            out.reserve(documents.size());
            if (cache)
                madeUids[t].reserve(documents.size());
            DashboardReceipt::Lookup mine = lookup;
            for (QVector<QVariant>& values : documents) {
                const QString uid = AttributeDescription::textOf(values.value(0));
                if (few || cache || wanted.contains(uid)) {
                    if (auto receipt = DashboardReceipt::fromValues(values, currency, paymentDateSignificant, mine)) {
                        out.append(std::move(*receipt));
                        if (cache)
                            madeUids[t].append(uid);
                    }
                }
                values = {}; // freed here, on this thread, rather than all at the end
            }
        });
    }
    Executor::store().runTogether(std::move(parts));
    if (failed || stopped())
        return std::nullopt;
    if (!cache) {
        snapshot.receipts = joined(made);
        return snapshot;
    }
    auto all = std::make_shared<DashboardReceiptCache::Contents>();
    std::vector<std::function<void()>> joins;
    joins.emplace_back([&] { all->receipts = joined(made); });
    joins.emplace_back([&] { all->uids = joined(madeUids); });
    Executor::store().runTogether(std::move(joins));
    all->tags = snapshot.tags;
    cache->keep(stamp, currency, paymentDateSignificant, all);
    snapshot.receipts = wantedAmong(*all, wanted);
    return snapshot;
}
