#pragma once

#include "foundation/Decimal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <optional>

class DocumentSchema;

// The values of one receipt that the dashboard sums, copied from its record on the record's own
// thread so that the sums can be made on another.
struct DashboardReceipt
{
    bool credit = false;
    QDateTime significantDate;
    QDateTime periodDate; // what the period filters compare: the payment date or the date
    std::optional<Decimal> amountNormalized;
    std::optional<Decimal> netNormalized;
    std::optional<Decimal> signedAmountNormalized;
    std::optional<Decimal> signedNetNormalized;
    std::optional<Decimal> tax; // in the receipt's own currency
    // A foreign amount without its exchange rate: it has no values in the library's currency, and
    // every sum of those says how many such receipts it leaves out.
    bool withoutRate = false;
    QString currencyCode;
    QString category;
    QString categoryTitle;
    QString contact;
    QString contactTitle;
    QStringList tags;

    // Nothing for a plain document (one with a document type): it is no receipt.
    static std::optional<DashboardReceipt> of(const DocumentSchema& document, bool paymentDateSignificant);

    // The stored attributes a receipt is made of, for a fetch of many documents' values.
    static const QStringList& fetchedKeys();
    // What fromValues() looks up: the titles of the contacts and categories by uid, and the tag
    // lists it has read (many documents carry the same tags).
    struct Lookup
    {
        QHash<QString, QString> contactTitles;
        QHash<QString, QString> categoryTitles;
        QHash<QByteArray, QStringList> tagLists;
    };
    // The same receipt from a document's values of fetchedKeys() (in that order), with the
    // library's currency.
    static std::optional<DashboardReceipt> fromValues(const QVector<QVariant>& values, const QString& currency,
                                                      bool paymentDateSignificant, Lookup& lookup);
};

struct DashboardTag
{
    QString uid;
    QString title;
};

// The object the dashboard's page shows: the sums of the receipts by month or year, by side
// (income and expense), by category and contact, by tag and by tax, with the captions the page
// needs. A plain computation over copied values; it runs off the main thread.
class DashboardSummary
{
public:
    struct Settings
    {
        bool showNet = false; // sums of net amounts instead of gross ones
        QString currency;     // the library's currency
        QString locale;
        QStringList monthNames; // 13: index 0 empty, 1..12 the short month names
    };
    using Receipts = QList<const DashboardReceipt*>;

    DashboardSummary(Settings settings, QList<DashboardTag> tags);

    // The summary of the receipts `items` under the list's `title`, or nothing when `cancelled`
    // said so between periods. Every sum in the library's currency comes with the number of
    // receipts it leaves out for want of an exchange rate ("withoutRate").
    std::optional<QVariantMap> calculateValuesWithTitle(const QString& title, const QList<DashboardReceipt>& items,
                                                        const std::function<bool()>& cancelled = {}) const;
    // The summary of one side: the receipts with `credit` as given.
    QVariantMap prepareItems(const Receipts& receipts, bool credit) const;
    QVariantList calculateTags(const Receipts& receipts) const;
    QString calculateTaxesForItems(const Receipts& receipts, bool flipSign) const;
    // The net or gross sum in the library's currency, as the switch says.
    Decimal sumNormalizedOfObj(const Receipts& receipts) const;

    // The short month names of the user's language, index 0 empty.
    static QStringList localizedMonthNames();
    // The captions the page shows.
    static QVariantMap strings();

private:
    QVariantMap barChart(const Receipts& receipts, const std::function<bool()>& cancelled, bool& wasCancelled) const;
    QVariantList groupList(const Receipts& side, const QString& key, const Decimal& sideTotal) const;

    Settings m_settings;
    QList<DashboardTag> m_tags;
};
