#include "window/DashboardSummary.h"

#include "window/PeriodPredicates.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/ModelUtilities.h"

#include "store/AttributeDescription.h"
#include "store/FlagKeys.h"

#include "foundation/DecimalUtils.h"
#include "foundation/Executor.h"
#include "foundation/Localization.h"
#include "foundation/QYAmountTransformer.h"
#include "foundation/QYShortDateTransformer.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

using Receipts = DashboardSummary::Receipts;

// From this many receipts on, the parts of a summary are made on several threads.
constexpr qsizetype kReceiptsMadeAtOnce = 5000;

// Parts of a summary that do not depend on each other: for tens of thousands of receipts made at
// once, else one after the other.
void runParts(std::vector<std::function<void()>> parts, qsizetype receipts)
{
    if (receipts < kReceiptsMadeAtOnce) {
        for (const auto& part : parts)
            part();
    } else {
        Executor::store().runTogether(std::move(parts));
    }
}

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

// How many of the receipts a sum in the library's currency leaves out.
qsizetype withoutRate(const Receipts& receipts)
{
    return std::count_if(receipts.cbegin(), receipts.cend(), [](const DashboardReceipt* r) { return r->withoutRate; });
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

QVariantMap entry(const QString& title, const Decimal& value, qsizetype left = 0, const QString& mode = {})
{
    QVariantMap map{{QStringLiteral("title"), title},
                    {QStringLiteral("value"), number(value)},
                    {QStringLiteral("sum"), formatted(value)},
                    {QStringLiteral("withoutRate"), left}};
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

// A value as the lists and exports show it: to its currency's smallest unit, so that the sums
// here are the sums of the shown values.
std::optional<Decimal> shown(const std::optional<Decimal>& value, const QString& currency)
{
    if (!value || value->isNaN())
        return value;
    return mura::roundedToCurrency(*value, currency);
}

// The receipt's amounts rounded as they are shown: those in the library's currency to its unit,
// the tax to that of the receipt's own.
void roundAsShown(DashboardReceipt& r, const QString& libraryCurrency)
{
    r.amountNormalized = shown(r.amountNormalized, libraryCurrency);
    r.netNormalized = shown(r.netNormalized, libraryCurrency);
    r.signedAmountNormalized = shown(r.signedAmountNormalized, libraryCurrency);
    r.signedNetNormalized = shown(r.signedNetNormalized, libraryCurrency);
    r.tax = shown(r.tax, r.currencyCode);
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
    r.withoutRate = document.lacksExchangeRate();
    r.currencyCode = document.zqReadCurrencyCode();
    r.category = document.stringValue(attr::category);
    r.contact = document.stringValue(attr::contact);
    if (!r.category.isEmpty())
        r.categoryTitle = document.zqCategoryTitle();
    if (!r.contact.isEmpty())
        r.contactTitle = document.zqContactTitle();
    r.tags = document.zqTagsUIDList();
    roundAsShown(r, document.defaultCurrencyCode());
    return r;
}

const QStringList& DashboardReceipt::fetchedKeys()
{
    static const QStringList keys = {attr::uid,          attr::doctype,      attr::credit,   attr::date,
                                     attr::paymentDate,  attr::gross,        attr::tax,      attr::amount,
                                     attr::exchangeRate, attr::currencyCode, attr::category, attr::contact,
                                     attr::tagsJson};
    return keys;
}

std::optional<DashboardReceipt> DashboardReceipt::fromValues(const QVector<QVariant>& values, const QString& currency,
                                                             bool paymentDateSignificant, Lookup& lookup)
{
    enum {
        Uid,
        Doctype,
        Credit,
        Date,
        PaymentDate,
        Gross,
        Tax,
        Amount,
        ExchangeRate,
        Currency,
        Category,
        Contact,
        Tags
    };
    const auto at = [&](int i) { return i < values.size() ? values[i] : QVariant(); };
    const auto text = [&](int i) { return AttributeDescription::textOf(at(i)); };
    const auto date = [&](int i) {
        const QVariant v = at(i);
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
    };
    // A document with a type, even an empty one, is no receipt.
    if (!text(Doctype).isNull())
        return std::nullopt;
    DocumentSchema::StoredAmounts stored;
    stored.gross = model::decimalValue(at(Gross));
    stored.tax = model::decimalValue(at(Tax));
    stored.amount = model::decimalValue(at(Amount));
    stored.exchangeRate = model::decimalValue(at(ExchangeRate));
    const QString code = text(Currency);
    stored.defaultCurrency = !code.isNull() && code == currency;
    if (!AttributeDescription::isAbsent(at(Credit)))
        stored.credit = model::flagValue(at(Credit));
    DashboardReceipt r;
    r.credit = stored.credit.value_or(false);
    r.significantDate = DocumentSchema::significantDate(date(Date), date(PaymentDate), paymentDateSignificant);
    r.periodDate = paymentDateSignificant ? date(PaymentDate) : date(Date);
    r.amountNormalized = stored.amountNormalized();
    r.netNormalized = stored.netNormalized();
    r.signedAmountNormalized = stored.signedValue(r.amountNormalized);
    r.signedNetNormalized = stored.signedValue(r.netNormalized);
    r.tax = stored.tax;
    r.withoutRate = stored.lacksExchangeRate();
    r.currencyCode = code;
    r.category = text(Category);
    r.contact = text(Contact);
    if (!r.category.isEmpty())
        r.categoryTitle = lookup.categoryTitles.value(r.category);
    if (!r.contact.isEmpty())
        r.contactTitle = lookup.contactTitles.value(r.contact);
    if (const QVariant tags = at(Tags); tags.typeId() == QMetaType::QByteArray) {
        const QByteArray& json = *static_cast<const QByteArray*>(tags.constData());
        auto known = lookup.tagLists.constFind(json);
        if (known == lookup.tagLists.cend())
            known = lookup.tagLists.insert(json, flagkeys::members(json));
        r.tags = *known;
    }
    roundAsShown(r, currency);
    return r;
}

DashboardSummary::DashboardSummary(Settings settings, QList<DashboardTag> tags)
    : m_settings(std::move(settings)), m_tags(std::move(tags))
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
    map.insert(QStringLiteral("WithoutRate"), lc(QStringLiteral("dashboard.withoutRate")));
    return map;
}

Decimal DashboardSummary::sumNormalizedOfObj(const Receipts& receipts) const
{
    return sumOf(receipts, m_settings.showNet ? &DashboardReceipt::netNormalized : &DashboardReceipt::amountNormalized);
}

std::optional<QVariantMap> DashboardSummary::calculateValuesWithTitle(const QString& title,
                                                                      const QList<DashboardReceipt>& items,
                                                                      const std::function<bool()>& cancelled) const
{
    Receipts all;
    all.reserve(items.size());
    for (const DashboardReceipt& r : items)
        all.append(&r);
    bool wasCancelled = false;
    QVariantMap chart, credit, debit;
    QVariantList tags;
    QString tax;
    std::vector<std::function<void()>> parts;
    parts.emplace_back([&] { chart = barChart(all, cancelled, wasCancelled); });
    parts.emplace_back([&] { credit = prepareItems(all, true); });
    parts.emplace_back([&] { debit = prepareItems(all, false); });
    parts.emplace_back([&] { tags = calculateTags(all); });
    parts.emplace_back([&] { tax = calculateTaxesForItems(all, false); });
    std::pair<QDateTime, QDateTime> range;
    parts.emplace_back([&] { range = dateRange(all); });
    Decimal gross, net;
    parts.emplace_back([&] { gross = sumOf(all, &DashboardReceipt::signedAmountNormalized); });
    parts.emplace_back([&] { net = sumOf(all, &DashboardReceipt::signedNetNormalized); });
    runParts(std::move(parts), all.size());
    if (wasCancelled)
        return std::nullopt;
    const auto& [first, last] = range;
    return QVariantMap{
        {QStringLiteral("locale"), m_settings.locale},
        {QStringLiteral("strings"), strings()},
        {QStringLiteral("barChart"), chart},
        {QStringLiteral("title"), title},
        {QStringLiteral("currency"), m_settings.currency},
        {QStringLiteral("minDate"), shortDate(first)},
        {QStringLiteral("maxDate"), shortDate(last)},
        {QStringLiteral("gross"), formatted(gross)},
        {QStringLiteral("net"), formatted(net)},
        {QStringLiteral("tax"), tax},
        {QStringLiteral("count"), qsizetype(all.size())},
        {QStringLiteral("withoutRate"), withoutRate(all)},
        {QStringLiteral("credit"), credit},
        {QStringLiteral("debit"), debit},
        {QStringLiteral("tags"), tags},
    };
}

QVariantMap DashboardSummary::barChart(const Receipts& all, const std::function<bool()>& cancelled,
                                       bool& wasCancelled) const
{
    const auto [first, last] = dateRange(all);
    bool byMonth = true;
    const QList<Period> list = periods(first, last, m_settings.monthNames, byMonth);
    // One pass puts each receipt into its period (they follow each other without gaps).
    struct Sums
    {
        Decimal credit, debit;
        qsizetype withoutRate = 0;
    };
    QList<Sums> sums(list.size());
    const auto field = m_settings.showNet ? &DashboardReceipt::netNormalized : &DashboardReceipt::amountNormalized;
    for (const DashboardReceipt* r : std::as_const(all)) {
        if (!r->periodDate.isValid())
            continue;
        const auto after = std::upper_bound(list.cbegin(), list.cend(), r->periodDate,
                                            [](const QDateTime& d, const Period& p) { return d < p.start; });
        if (after == list.cbegin())
            continue;
        const Period& p = *(after - 1);
        if (!p.start.isValid() || r->periodDate >= p.end)
            continue;
        Sums& period = sums[after - 1 - list.cbegin()];
        if (r->withoutRate)
            ++period.withoutRate;
        if (const auto& value = r->*field; value && !value->isNaN())
            (r->credit ? period.credit : period.debit) += *value;
    }
    QVariantList labels, items;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (cancelled && cancelled()) {
            wasCancelled = true;
            return {};
        }
        labels.append(list[i].label);
        const Decimal& creditValue = sums[i].credit;
        const Decimal& debitValue = sums[i].debit;
        const Decimal revenue = creditValue - debitValue;
        items.append(QVariantMap{
            {QStringLiteral("creditValue"), number(creditValue)},
            {QStringLiteral("debitValue"), number(debitValue)},
            {QStringLiteral("revenueValue"), revenue.isNaN() ? QVariant(0) : number(revenue)},
            {QStringLiteral("creditSum"), formatted(creditValue)},
            {QStringLiteral("debitSum"), formatted(debitValue)},
            {QStringLiteral("revenueTitle"), lc(QStringLiteral("Profit:")) + QLatin1Char(' ') + formatted(revenue)},
            {QStringLiteral("withoutRate"), sums[i].withoutRate},
        });
    }
    return {{QStringLiteral("title"), byMonth ? lc(QStringLiteral("Months")) : lc(QStringLiteral("Years"))},
            {QStringLiteral("labels"), labels},
            {QStringLiteral("items"), items}};
}

QVariantMap DashboardSummary::prepareItems(const Receipts& all, bool credit) const
{
    const Receipts side = onSide(all, credit);
    std::pair<QDateTime, QDateTime> range;
    Decimal gross, net;
    QString tax;
    runParts({[&] { range = dateRange(side); }, [&] { gross = sumOf(side, &DashboardReceipt::amountNormalized); },
              [&] { net = sumOf(side, &DashboardReceipt::netNormalized); },
              [&] { tax = calculateTaxesForItems(side, !credit); }},
             side.size());
    // The groups' lists need the side's switch-dependent total.
    const Decimal total = sumNormalizedOfObj(side);
    QVariantList categories, contacts;
    runParts({[&] { categories = groupList(side, QStringLiteral("category"), total); },
              [&] { contacts = groupList(side, QStringLiteral("contact"), total); }},
             side.size());
    const auto& [first, last] = range;
    return {
        {QStringLiteral("minDate"), shortDate(first)},
        {QStringLiteral("maxDate"), shortDate(last)},
        {QStringLiteral("gross"), formatted(gross)},
        {QStringLiteral("net"), formatted(net)},
        {QStringLiteral("grossValue"), number(gross)},
        {QStringLiteral("netValue"), number(net)},
        {QStringLiteral("tax"), tax},
        {QStringLiteral("count"), qsizetype(side.size())},
        {QStringLiteral("withoutRate"), withoutRate(side)},
        {QStringLiteral("category"), categories},
        {QStringLiteral("contact"), contacts},
    };
}

QVariantList DashboardSummary::groupList(const Receipts& side, const QString& key, const Decimal& sideTotal) const
{
    const bool byContact = key == u"contact";
    struct Group
    {
        QString title;
        Decimal value;
        qsizetype withoutRate = 0;
    };
    // In the order the groups first appear; the title is that of the group's first receipt.
    QList<Group> entries;
    QHash<QString, qsizetype> index;
    const auto field = m_settings.showNet ? &DashboardReceipt::netNormalized : &DashboardReceipt::amountNormalized;
    for (const DashboardReceipt* r : side) {
        const QString& uid = byContact ? r->contact : r->category;
        if (uid.isEmpty())
            continue;
        qsizetype at = index.value(uid, -1);
        if (at < 0) {
            at = entries.size();
            index.insert(uid, at);
            entries.append({byContact ? r->contactTitle : r->categoryTitle, Decimal()});
        }
        if (r->withoutRate)
            ++entries[at].withoutRate;
        if (const auto& value = r->*field; value && !value->isNaN())
            entries[at].value += *value;
    }
    Decimal groupsTotal;
    for (const Group& g : std::as_const(entries))
        groupsTotal += g.value;
    // The largest first; the small ones fold under "Others".
    std::stable_sort(entries.begin(), entries.end(), [](const Group& a, const Group& b) { return a.value > b.value; });
    QVariantList list;
    const bool fold = entries.size() - 9 >= 2;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (fold && i == 9) {
            Decimal rest;
            qsizetype left = 0;
            for (qsizetype j = 9; j < entries.size(); ++j) {
                rest += entries[j].value;
                left += entries[j].withoutRate;
            }
            list.append(entry(lc(QStringLiteral("Others")), rest, left, QStringLiteral("others")));
        }
        list.append(entry(entries[i].title, entries[i].value, entries[i].withoutRate,
                          fold && i >= 9 ? QStringLiteral("next") : QString()));
    }
    if (sideTotal > groupsTotal) {
        qsizetype left = 0;
        for (const DashboardReceipt* r : side)
            if (r->withoutRate && (byContact ? r->contact : r->category).isEmpty())
                ++left;
        list.append(
            entry(lc(QStringLiteral("Unassigned")), sideTotal - groupsTotal, left, QStringLiteral("unassigned")));
    }
    return list;
}

QVariantList DashboardSummary::calculateTags(const Receipts& receipts) const
{
    struct Tagged
    {
        QString title;
        Decimal credit, debit;
        qsizetype withoutRate = 0;
    };
    QList<Tagged> tagged;
    QHash<QString, qsizetype> index;
    for (const DashboardTag& tag : m_tags) {
        index.insert(tag.uid, tagged.size());
        tagged.append({tag.title.isEmpty() ? QStringLiteral("?") : tag.title, Decimal(), Decimal()});
    }
    const auto field = m_settings.showNet ? &DashboardReceipt::netNormalized : &DashboardReceipt::amountNormalized;
    for (const DashboardReceipt* r : receipts) {
        const auto& value = r->*field;
        const bool summed = value && !value->isNaN();
        if (!summed && !r->withoutRate)
            continue;
        for (const QString& uid : r->tags) {
            const auto it = index.constFind(uid);
            if (it == index.cend())
                continue;
            if (summed)
                (r->credit ? tagged[*it].credit : tagged[*it].debit) += *value;
            else
                ++tagged[*it].withoutRate;
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(tagged.begin(), tagged.end(),
                     [&](const Tagged& a, const Tagged& b) { return collator.compare(a.title, b.title) < 0; });
    QVariantList list;
    for (const Tagged& t : std::as_const(tagged)) {
        const Decimal value = t.credit - t.debit;
        list.append(QVariantMap{{QStringLiteral("title"), t.title},
                                {QStringLiteral("value"), number(value)},
                                {QStringLiteral("sum"), formatted(value)},
                                {QStringLiteral("creditValue"), number(t.credit)},
                                {QStringLiteral("debitValue"), number(t.debit)},
                                {QStringLiteral("creditSum"), formatted(t.credit)},
                                {QStringLiteral("debitSum"), formatted(t.debit)},
                                {QStringLiteral("withoutRate"), t.withoutRate}});
    }
    return list;
}

QString DashboardSummary::calculateTaxesForItems(const Receipts& receipts, bool flipSign) const
{
    // One pass gives each currency's taxes of both sides.
    struct Taxes
    {
        Decimal credit, debit;
    };
    QHash<QString, Taxes> byCurrency;
    for (const DashboardReceipt* r : receipts) {
        if (!r->tax || r->tax->isNaN() || r->tax->isZero() || r->currencyCode.isEmpty())
            continue;
        Taxes& taxes = byCurrency[r->currencyCode];
        (r->credit ? taxes.credit : taxes.debit) += *r->tax;
    }
    const auto difference = [&](const QString& code) {
        const Taxes taxes = byCurrency.value(code);
        const Decimal diff = taxes.credit - taxes.debit;
        return flipSign ? -diff : diff;
    };
    QStringList codes;
    for (auto it = byCurrency.cbegin(); it != byCurrency.cend(); ++it)
        if (it.key() != m_settings.currency)
            codes.append(it.key());
    // A fixed order, so that equal sums give equal texts.
    codes.sort();
    QString text;
    for (const QString& code : std::as_const(codes)) {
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
