#pragma once

#include "window/DashboardSummary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DashboardReceiptCache;
class ManagedObjectContext;

// What the dashboard sums, read from the library's store: the receipts among some documents and
// the active tags. Reads in a private context of `main`'s store, so it runs off the main thread;
// `currency` is the library's.
struct DashboardSnapshot
{
    QList<DashboardReceipt> receipts;
    QList<DashboardTag> tags;

    // Nothing when `cancelled` said so while reading, or without a store. With a cache, many
    // documents are taken from the receipts it keeps while they hold, else every live document's
    // receipt is read into it.
    static std::optional<DashboardSnapshot> read(ManagedObjectContext& main, const QStringList& uids,
                                                 bool paymentDateSignificant, const QString& currency,
                                                 const std::function<bool()>& cancelled,
                                                 DashboardReceiptCache* cache = nullptr);
};
