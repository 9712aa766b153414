#include "window/DashboardSummary.h"

#include "window/PeriodPredicates.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include "foundation/Localization.h"
#include "foundation/QYAmountTransformer.h"
#include "foundation/QYShortDateTransformer.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace {

using Receipts = DashboardSummary::Receipts;

QString formatted(const std::optional<Decimal>& value)
{
    return ValueTransformer::transformedValue<QYAmountTransformer>(value ? QVariant::fromValue(*value) : QVariant())
        .toString();
}

QString shortDate(const QDateTime& date)
{
    return ValueTransformer::transformedValue<QYShortDateTransformer>(date.isValid() ? QVariant(date) : QVariant())
        .toString();
}

QVariant number(const Decimal& value)
{
    return QVariant::fromValue(value);
}

Decimal sumOf(const Receipts& receipts, std::optional<Decimal> DashboardReceipt::*field)
{
    Decimal sum;
    for (const DashboardReceipt* r : receipts)
        if (const auto& value = r->*field; value && !value->isNaN())
            sum += *value;
    return sum;
}

Receipts onSide(const Receipts& receipts, bool credit)
{
    Receipts side;
    for (const DashboardReceipt* r : receipts)
        if (r->credit == credit)
            side.append(r);
    return side;
}

// The earliest and latest significant dates; invalid when no receipt has one.
std::pair<QDateTime, QDateTime> dateRange(const Receipts& receipts)
{
    QDateTime first, last;
    for (const DashboardReceipt* r : receipts) {
        if (!r->significantDate.isValid())
            continue;
        if (!first.isValid() || r->significantDate < first)
            first = r->significantDate;
        if (!last.isValid() || r->significantDate > last)
            last = r->significantDate;
    }
    return {first, last};
}

QVariantMap entry(const QString& title, const Decimal& value, const QString& mode = {})
{
    QVariantMap map{{QStringLiteral("title"), title},
                    {QStringLiteral("value"), number(value)},
                    {QStringLiteral("sum"), formatted(value)}};
    if (!mode.isEmpty())
        map.insert(QStringLiteral("mode"), mode);
    return map;
}

struct Period
{
    QVariant label;
    QDateTime start;
    QDateTime end; // excluded
};

// Months from the month of `first` to that of `last` when they lie less than 400 days apart,
// else calendar years; at least one period.
QList<Period> periods(const QDateTime& first, const QDateTime& last, const QStringList& monthNames, bool& byMonth)
{
    QList<Period> list;
    if (!first.isValid() || !last.isValid()) {
        byMonth = true;
        list.append({QString(), {}, {}});
        return list;
    }
    const qint64 days = first.date().daysTo(last.date());
    byMonth = std::abs(static_cast<qint32>(days)) < 400;
    const QDate a = first.date();
    const QDate b = last.date();
    if (byMonth) {
        const int lastIndex = b.year() * 12 + b.month() - 1;
        for (int index = a.year() * 12 + a.month() - 1; index <= lastIndex || list.isEmpty(); ++index) {
            const int year = index / 12;
            const int month = index % 12 + 1;
            list.append({monthNames.value(month), period::dateWithYear(year, month).value_or(QDateTime()),
                         period::dateWithYear(year, month + 1).value_or(QDateTime())});
        }
    } else {
        for (int year = a.year(); year <= b.year() || list.isEmpty(); ++year)
            list.append({year, period::dateWithYear(year, 1).value_or(QDateTime()),
                         period::dateWithYear(year + 1, 1).value_or(QDateTime())});
    }
    return list;
}

} // namespace

std::optional<DashboardReceipt> DashboardReceipt::of(const DocumentSchema& document, bool paymentDateSignificant)
{
    if (document.zqIsDocument())
        return std::nullopt;
    DashboardReceipt r;
    r.credit = document.zqIsCredit();
    // The library's setting comes in, so that this reads only the record (on any context's queue).
    r.significantDate = document.significantDate(paymentDateSignificant);
    r.periodDate = document.dateValue(paymentDateSignificant ? attr::paymentDate : attr::date);
    r.amountNormalized = document.amountNormalized();
    r.netNormalized = document.netNormalized();
    r.signedAmountNormalized = document.signedAmountNormalized();
    r.signedNetNormalized = document.signedNetNormalized();
    r.tax = document.zqReadTax();
    r.currencyCode = document.zqReadCurrencyCode();
    r.category = document.stringValue(attr::category);
    r.contact = document.stringValue(attr::contact);
    if (!r.category.isEmpty())
        r.categoryTitle = document.zqCategoryTitle();
    if (!r.contact.isEmpty())
        r.contactTitle = document.zqContactTitle();
    r.tags = document.zqTagsUIDList();
    return r;
}

DashboardSummary::DashboardSummary(Settings settings, QList<DashboardReceipt> receipts, QList<DashboardTag> tags)
    : m_settings(std::move(settings)), m_receipts(std::move(receipts)), m_tags(std::move(tags))
{
}

QStringList DashboardSummary::localizedMonthNames()
{
    return {QString(),
            lc(QStringLiteral("short-Jan")),
            lc(QStringLiteral("short-Feb")),
            lc(QStringLiteral("short-Mar")),
            lc(QStringLiteral("short-Apr")),
            lc(QStringLiteral("short-May")),
            lc(QStringLiteral("short-Jun")),
            lc(QStringLiteral("short-Jul")),
            lc(QStringLiteral("short-Aug")),
            lc(QStringLiteral("short-Sep")),
            lc(QStringLiteral("short-Oct")),
            lc(QStringLiteral("short-Nov")),
            lc(QStringLiteral("short-Dec"))};
}

QVariantMap DashboardSummary::strings()
{
    QVariantMap map;
    for (const QString& key : {QStringLiteral("Info"), QStringLiteral("Tax"), QStringLiteral("Contacts (Credit)"),
                               QStringLiteral("Contacts (Debit)"), QStringLiteral("Categories (Credit)"),
                               QStringLiteral("Categories (Debit)"), QStringLiteral("Total"), QStringLiteral("Credit"),
                               QStringLiteral("Debit"), QStringLiteral("Combined"), QStringLiteral("Unassigned")})
        map.insert(key, lc(key));
    map.insert(QStringLiteral("Net"), lc(QStringLiteral("Subtotal")));
    map.insert(QStringLiteral("Tags"), lc(QStringLiteral("Tags")));
    return map;
}

Decimal DashboardSummary::sumNormalized(const Receipts& receipts) const
{
    return sumOf(receipts, m_settings.showNet ? &DashboardReceipt::netNormalized : &DashboardReceipt::amountNormalized);
}

std::optional<QVariantMap> DashboardSummary::calculateValues(const std::function<bool()>& cancelled) const
{
    Receipts all;
    for (const DashboardReceipt& r : m_receipts)
        all.append(&r);
    const auto [first, last] = dateRange(all);
    bool wasCancelled = false;
    const QVariantMap chart = barChart(cancelled, wasCancelled);
    if (wasCancelled)
        return std::nullopt;
    return QVariantMap{
        {QStringLiteral("locale"), m_settings.locale},
        {QStringLiteral("strings"), strings()},
        {QStringLiteral("barChart"), chart},
        {QStringLiteral("title"), m_settings.title},
        {QStringLiteral("currency"), m_settings.currency},
        {QStringLiteral("minDate"), shortDate(first)},
        {QStringLiteral("maxDate"), shortDate(last)},
        {QStringLiteral("gross"), formatted(sumOf(all, &DashboardReceipt::signedAmountNormalized))},
        {QStringLiteral("net"), formatted(sumOf(all, &DashboardReceipt::signedNetNormalized))},
        {QStringLiteral("tax"), calculateTaxesForItems(all, false)},
        {QStringLiteral("count"), qsizetype(all.size())},
        {QStringLiteral("credit"), prepareItems(true)},
        {QStringLiteral("debit"), prepareItems(false)},
        {QStringLiteral("tags"), calculateTags()},
    };
}

QVariantMap DashboardSummary::barChart(const std::function<bool()>& cancelled, bool& wasCancelled) const
{
    Receipts all;
    for (const DashboardReceipt& r : m_receipts)
        all.append(&r);
    const auto [first, last] = dateRange(all);
    bool byMonth = true;
    const QList<Period> list = periods(first, last, m_settings.monthNames, byMonth);
    QVariantList labels, items;
    for (const Period& p : list) {
        if (cancelled && cancelled()) {
            wasCancelled = true;
            return {};
        }
        labels.append(p.label);
        Receipts credit, debit;
        for (const DashboardReceipt* r : all) {
            if (!p.start.isValid() || !r->periodDate.isValid() || r->periodDate < p.start || r->periodDate >= p.end)
                continue;
            (r->credit ? credit : debit).append(r);
        }
        const Decimal creditValue = sumNormalized(credit);
        const Decimal debitValue = sumNormalized(debit);
        const Decimal revenue = creditValue - debitValue;
        items.append(QVariantMap{
            {QStringLiteral("creditValue"), number(creditValue)},
            {QStringLiteral("debitValue"), number(debitValue)},
            {QStringLiteral("revenueValue"), revenue.isNaN() ? QVariant(0) : number(revenue)},
            {QStringLiteral("creditSum"), formatted(creditValue)},
            {QStringLiteral("debitSum"), formatted(debitValue)},
            {QStringLiteral("revenueTitle"), lc(QStringLiteral("Profit:")) + QLatin1Char(' ') + formatted(revenue)},
        });
    }
    return {{QStringLiteral("title"), byMonth ? lc(QStringLiteral("Months")) : lc(QStringLiteral("Years"))},
            {QStringLiteral("labels"), labels},
            {QStringLiteral("items"), items}};
}

QVariantMap DashboardSummary::prepareItems(bool credit) const
{
    Receipts all;
    for (const DashboardReceipt& r : m_receipts)
        all.append(&r);
    const Receipts side = onSide(all, credit);
    const auto [first, last] = dateRange(side);
    const Decimal gross = sumOf(side, &DashboardReceipt::amountNormalized);
    const Decimal net = sumOf(side, &DashboardReceipt::netNormalized);
    const Decimal total = sumNormalized(side);
    return {
        {QStringLiteral("minDate"), shortDate(first)},
        {QStringLiteral("maxDate"), shortDate(last)},
        {QStringLiteral("gross"), formatted(gross)},
        {QStringLiteral("net"), formatted(net)},
        {QStringLiteral("grossValue"), number(gross)},
        {QStringLiteral("netValue"), number(net)},
        {QStringLiteral("tax"), calculateTaxesForItems(side, !credit)},
        {QStringLiteral("count"), qsizetype(side.size())},
        {QStringLiteral("category"), groupList(side, QStringLiteral("category"), total)},
        {QStringLiteral("contact"), groupList(side, QStringLiteral("contact"), total)},
    };
}

QVariantList DashboardSummary::groupList(const Receipts& side, const QString& key, const Decimal& sideTotal) const
{
    const bool byContact = key == u"contact";
    QList<QString> order;
    QHash<QString, Receipts> groups;
    for (const DashboardReceipt* r : side) {
        const QString& uid = byContact ? r->contact : r->category;
        if (uid.isEmpty())
            continue;
        if (!groups.contains(uid))
            order.append(uid);
        groups[uid].append(r);
    }
    struct Group
    {
        QString title;
        Decimal value;
    };
    QList<Group> entries;
    Decimal groupsTotal;
    for (const QString& uid : order) {
        const Receipts& members = groups[uid];
        const DashboardReceipt* head = members.first();
        entries.append({byContact ? head->contactTitle : head->categoryTitle, sumNormalized(members)});
        groupsTotal += entries.last().value;
    }
    // The largest first; the small ones fold under "Others".
    std::stable_sort(entries.begin(), entries.end(), [](const Group& a, const Group& b) { return a.value > b.value; });
    QVariantList list;
    const bool fold = entries.size() - 9 >= 2;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (fold && i == 9) {
            Decimal rest;
            for (qsizetype j = 9; j < entries.size(); ++j)
                rest += entries[j].value;
            list.append(entry(lc(QStringLiteral("Others")), rest, QStringLiteral("others")));
        }
        list.append(entry(entries[i].title, entries[i].value, fold && i >= 9 ? QStringLiteral("next") : QString()));
    }
    if (sideTotal > groupsTotal)
        list.append(entry(lc(QStringLiteral("Unassigned")), sideTotal - groupsTotal, QStringLiteral("unassigned")));
    return list;
}

QVariantList DashboardSummary::calculateTags() const
{
    struct Tagged
    {
        QString title;
        QVariantMap entry;
    };
    QList<Tagged> entries;
    for (const DashboardTag& tag : m_tags) {
        Receipts credit, debit;
        for (const DashboardReceipt& r : m_receipts)
            if (r.tags.contains(tag.uid))
                (r.credit ? credit : debit).append(&r);
        const Decimal creditValue = sumNormalized(credit);
        const Decimal debitValue = sumNormalized(debit);
        const Decimal value = creditValue - debitValue;
        const QString title = tag.title.isEmpty() ? QStringLiteral("?") : tag.title;
        entries.append({title,
                        {{QStringLiteral("title"), title},
                         {QStringLiteral("value"), number(value)},
                         {QStringLiteral("sum"), formatted(value)},
                         {QStringLiteral("creditValue"), number(creditValue)},
                         {QStringLiteral("debitValue"), number(debitValue)},
                         {QStringLiteral("creditSum"), formatted(creditValue)},
                         {QStringLiteral("debitSum"), formatted(debitValue)}}});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Tagged& a, const Tagged& b) { return collator.compare(a.title, b.title) < 0; });
    QVariantList list;
    for (const Tagged& t : entries)
        list.append(t.entry);
    return list;
}

QString DashboardSummary::calculateTaxesForItems(const Receipts& receipts, bool flipSign) const
{
    Receipts taxed;
    for (const DashboardReceipt* r : receipts)
        if (r->tax && !r->tax->isNaN() && !r->tax->isZero())
            taxed.append(r);
    const auto difference = [&](const QString& code) {
        Decimal credit, debit;
        for (const DashboardReceipt* r : taxed)
            if (r->currencyCode == code)
                (r->credit ? credit : debit) += *r->tax;
        const Decimal diff = credit - debit;
        return flipSign ? -diff : diff;
    };
    QStringList codes;
    for (const DashboardReceipt* r : taxed)
        if (!r->currencyCode.isEmpty() && r->currencyCode != m_settings.currency && !codes.contains(r->currencyCode))
            codes.append(r->currencyCode);
    // A fixed order, so that equal sums give equal texts.
    codes.sort();
    QString text;
    for (const QString& code : codes) {
        const Decimal diff = difference(code);
        if (!diff.isZero() && !diff.isNaN())
            text += formatted(diff) + QLatin1Char(' ') + code + QStringLiteral("<br>");
    }
    const Decimal own = m_settings.currency.isEmpty() ? Decimal() : difference(m_settings.currency);
    if (!own.isZero() && !own.isNaN())
        text = text.isEmpty() ? formatted(own)
                              : formatted(own) + QLatin1Char(' ') + m_settings.currency + QStringLiteral("<br>") + text;
    return text;
}
