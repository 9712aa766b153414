#include "window/DashboardSnapshot.h"

#include "model/DocumentSchema.h"
#include "model/FetchPredicates.h"
#include "model/TagSchema.h"

#include "store/ManagedObjectContext.h"

#include <QSet>

std::optional<DashboardSnapshot> DashboardSnapshot::read(ManagedObjectContext& main, const QStringList& uids,
                                                         bool paymentDateSignificant,
                                                         const std::function<bool()>& cancelled)
{
    const ManagedObjectContextPtr context = main.zqPrivateMOC();
    if (!context)
        return std::nullopt;
    DashboardSnapshot snapshot;
    bool stopped = false;
    context->performAndWait([&] {
        // One fetch of the live documents, kept by their uid: faster than a lookup for each of
        // tens of thousands of uids.
        const QSet<QString> wanted(uids.cbegin(), uids.cend());
        const auto documents =
            context->zqFetch(QString::fromUtf16(DocumentSchema::kEntityName), Predicate::parse(kNotDeletedPredicate));
        for (ManagedObject* object : documents) {
            if (cancelled && cancelled()) {
                stopped = true;
                return;
            }
            const auto* doc = dynamic_cast<DocumentSchema*>(object);
            if (!doc || !wanted.contains(doc->uid()))
                continue;
            if (auto receipt = DashboardReceipt::of(*doc, paymentDateSignificant))
                snapshot.receipts.append(std::move(*receipt));
        }
        const auto tags = context->zqFetch(QString::fromUtf16(TagSchema::kEntityName),
                                           Predicate::parse(kNotDeletedNotArchivedPredicate));
        for (ManagedObject* object : tags)
            if (const auto* tag = dynamic_cast<BaseSchema*>(object))
                snapshot.tags.append({tag->uid(), tag->title()});
    });
    if (stopped)
        return std::nullopt;
    return snapshot;
}
