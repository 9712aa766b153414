#pragma once

#include "window/DashboardSummary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class ManagedObjectContext;

// The receipts of every live document of a library as the dashboard last read them, kept between
// selections so that a summary of many documents does not read the whole table again. They hold
// while no save has written documents, contacts, categories, tags or the library's settings (the
// store's write counts of those tables) and the main context has changed none of them (its change
// events, for what it has not saved yet); they were read for one currency and one choice of the
// payment date, and hold for those only. Thread-safe.
class DashboardReceiptCache
{
public:
    struct Contents
    {
        QStringList uids; // the document of each receipt
        QList<DashboardReceipt> receipts;
        QList<DashboardTag> tags;
    };
    // What the cache's contents are checked against: taken before a reading, so that a change made
    // while it reads makes its result stale.
    struct Stamp
    {
        quint64 writes = 0;
        quint64 edits = 0;
        bool operator==(const Stamp&) const = default;
    };

    explicit DashboardReceiptCache(const std::shared_ptr<ManagedObjectContext>& main);
    ~DashboardReceiptCache();
    DashboardReceiptCache(const DashboardReceiptCache&) = delete;
    DashboardReceiptCache& operator=(const DashboardReceiptCache&) = delete;

    bool isFor(const ManagedObjectContext& main) const;
    Stamp stamp() const;
    // The contents when they were read at `now` for the same currency and payment-date choice.
    std::shared_ptr<const Contents> find(const Stamp& now, const QString& currency, bool paymentDateSignificant) const;
    void keep(const Stamp& readAt, const QString& currency, bool paymentDateSignificant,
              std::shared_ptr<const Contents> contents);

private:
    std::weak_ptr<ManagedObjectContext> m_main;
    const ManagedObjectContext* m_mainAddress = nullptr;
    int m_observer = -1;
    std::shared_ptr<std::atomic<quint64>> m_edits = std::make_shared<std::atomic<quint64>>(0);
    mutable std::mutex m_lock;
    Stamp m_readAt;
    QString m_currency;
    bool m_paymentDateSignificant = false;
    std::shared_ptr<const Contents> m_contents;
};
