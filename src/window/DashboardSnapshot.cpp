#include "window/DashboardSnapshot.h"

#include "window/DocumentListQuery.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/FetchPredicates.h"
#include "model/TagSchema.h"

#include "store/ManagedObjectContext.h"

#include "foundation/Executor.h"

#include <QSet>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// Up to this many documents are looked up by uid; more are found among all live documents, which
// one read of the table gives faster than a long list of uids.
constexpr qsizetype kMostLookedUp = 1000;

} // namespace

std::optional<DashboardSnapshot> DashboardSnapshot::read(ManagedObjectContext& main, const QStringList& uids,
                                                         bool paymentDateSignificant, const QString& currency,
                                                         const std::function<bool()>& cancelled)
{
    const ManagedObjectContextPtr context = main.zqPrivateMOC();
    if (!context)
        return std::nullopt;
    const auto stopped = [&] { return cancelled && cancelled(); };
    const bool few = uids.size() <= kMostLookedUp;
    DashboardSnapshot snapshot;
    QList<QVector<QVariant>> documents;
    DashboardReceipt::Lookup lookup;
    bool ok = true;
    context->performAndWait([&] {
        // Only the values the sums are made of are read, without a record for each document.
        QVariantList listed;
        if (few)
            for (const QString& uid : uids)
                listed.append(uid);
        const PredicatePtr predicate =
            few ? Predicate::parse(kNotDeletedPredicate + QStringLiteral(" AND uid IN %@"), {QVariant(listed)})
                : Predicate::parse(kNotDeletedPredicate);
        auto found = context->executeValuesFetch(
            FetchRequest(QString::fromUtf16(DocumentSchema::kEntityName), predicate), DashboardReceipt::fetchedKeys());
        if (!found) {
            ManagedObjectContext::handleError(found.error());
            ok = false;
            return;
        }
        documents = std::move(*found);
        lookup.contactTitles = DocumentListQuery::titles(*context, QString::fromUtf16(ContactSchema::kEntityName));
        lookup.categoryTitles = DocumentListQuery::titles(*context, QString::fromUtf16(CategorySchema::kEntityName));
        const auto tags = context->executeValuesFetch(
            FetchRequest(QString::fromUtf16(TagSchema::kEntityName), Predicate::parse(kNotDeletedNotArchivedPredicate)),
            {attr::uid, attr::title});
        if (!tags) {
            ManagedObjectContext::handleError(tags.error());
            return;
        }
        for (const QVector<QVariant>& values : *tags)
            snapshot.tags.append(
                {AttributeDescription::textOf(values.value(0)), AttributeDescription::textOf(values.value(1))});
    });
    if (!ok || stopped())
        return std::nullopt;

    // The receipts of many documents are made on a few threads, each its own stretch, in order.
    const QSet<QString> wanted = few ? QSet<QString>() : QSet<QString>(uids.cbegin(), uids.cend());
    const qsizetype count = documents.size();
    constexpr qsizetype kDocumentsPerThread = 5000;
    constexpr int kMostThreads = 4;
    const qsizetype threads = std::clamp<qsizetype>(count / kDocumentsPerThread, 1,
                                                    std::clamp(QThread::idealThreadCount() / 2, 1, kMostThreads));
    const qsizetype stretch = (count + threads - 1) / threads;
    std::vector<QList<DashboardReceipt>> made(threads);
    std::vector<std::function<void()>> parts;
    for (qsizetype t = 0; t < threads; ++t) {
        parts.emplace_back([&, t] {
            QList<DashboardReceipt>& out = made[t];
            DashboardReceipt::Lookup mine = lookup;
            for (qsizetype i = t * stretch, end = std::min(count, (t + 1) * stretch); i < end; ++i) {
                const QVector<QVariant>& values = documents.at(i);
                if (!few && !wanted.contains(AttributeDescription::textOf(values.value(0))))
                    continue;
                if (auto receipt = DashboardReceipt::fromValues(values, currency, paymentDateSignificant, mine))
                    out.append(std::move(*receipt));
            }
        });
    }
    Executor::store().runTogether(std::move(parts));
    if (stopped())
        return std::nullopt;
    snapshot.receipts.reserve(count);
    for (QList<DashboardReceipt>& part : made)
        snapshot.receipts.append(std::move(part));
    return snapshot;
}
