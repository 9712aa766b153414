#include "window/FilterMenus.h"

#include "foundation/DateUtils.h"
#include "foundation/Localization.h"
#include "window/PeriodPredicates.h"

#include <QCollator>

#include <algorithm>

FilterItem FilterItem::all(const QString& nameKey)
{
    return {lc(nameKey), nullptr, false};
}

QList<FilterMenus::Button> FilterMenus::activeButtons(QYTreeObject::Kind kind)
{
    QList<Button> active;
    if (kind != QYTreeObject::Kind::Journal)
        active.append(Period);
    if (kind != QYTreeObject::Kind::Category)
        active.append(Category);
    if (kind != QYTreeObject::Kind::Contact)
        active.append(Contact);
    if (kind != QYTreeObject::Kind::Tag)
        active.append(Tag);
    active.append(Features);
    return active;
}

QString FilterMenus::titleForDate(const QDateTime& date, int step, const QHash<int, QStringList>& periodNames)
{
    const QStringList names = periodNames.value(step);
    const int index = (mura::monthOfYear(date) - 1) / std::max(1, step);
    const QString year = QString::number(mura::yearOfCommonEra(date));
    return index < names.size() ? names.at(index) + u' ' + year : year;
}

QList<FilterItem> FilterMenus::periodMenu(const QDateTime& now, bool paymentDateSignificant,
                                          const QHash<int, QStringList>& periodNames)
{
    const QDateTime today = mura::dayStart(now);
    const QDateTime tomorrow = mura::dayStart(today.addDays(1).addSecs(3 * 3600));
    const QDateTime yesterday = mura::dayStart(today.addSecs(-12 * 3600));
    const auto between = [](const QDateTime& a, const QDateTime& b) {
        return Predicate::parse(QStringLiteral("date >= %@ AND date  < %@"), {a, b});
    };
    const auto since = [](const QDateTime& a) { return Predicate::parse(QStringLiteral("date >= %@"), {a}); };
    QList<FilterItem> items = {FilterItem::all(QStringLiteral("Period")),
                               FilterItem::line(),
                               {lc(QStringLiteral("Today")), between(today, tomorrow)},
                               {lc(QStringLiteral("Yesterday")), between(yesterday, today)},
                               FilterItem::line(),
                               {lc(QStringLiteral("30 days")), since(mura::dayStart(now.addDays(-30)))},
                               {lc(QStringLiteral("90 days")), since(mura::dayStart(now.addDays(-90)))},
                               {lc(QStringLiteral("12 months")), since(mura::dayStart(now.addYears(-1)))}};
    for (const int step : {1, 3}) {
        items.append(FilterItem::line());
        QDateTime date = now;
        for (int i = 0; i < 4; ++i) {
            items.append({titleForDate(date, step, periodNames), period::forDate(date, step, paymentDateSignificant)});
            date = date.addMonths(-step);
        }
    }
    items.append(FilterItem::line());
    const int year = mura::yearOfCommonEra(now);
    for (int y = year; y > year - 3; --y)
        items.append({QString::number(y), period::withYear(y, paymentDateSignificant)});
    return items;
}

QList<FilterItem> FilterMenus::recordMenu(Button button, const QList<QYTreeFactory::Record>& records)
{
    QString name, clause;
    switch (button) {
    case Category:
        name = QStringLiteral("Category");
        clause = QStringLiteral("category == %@");
        break;
    case Contact:
        name = QStringLiteral("Contact");
        clause = QStringLiteral("contact == %@");
        break;
    default:
        name = QStringLiteral("Tag");
        clause = QStringLiteral("%@ IN zqTagsUIDList");
        break;
    }
    // In the order of the source list: by title, with the user's collation, ignoring case.
    QList<QYTreeFactory::Record> sorted = records;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.title, b.title) < 0; });
    QList<FilterItem> items = {FilterItem::all(name), FilterItem::line()};
    for (const QYTreeFactory::Record& record : sorted)
        items.append({record.title, Predicate::parse(clause, {record.uid})});
    return items;
}

QList<FilterItem> FilterMenus::featuresMenu()
{
    const auto item = [](const char* key, const char* format) {
        return FilterItem{lc(QString::fromLatin1(key)), Predicate::parse(QString::fromLatin1(format))};
    };
    return {FilterItem::all(QStringLiteral("Features")),
            FilterItem::line(),
            item("filter.documents", "doctype <> nil"),
            item("filter.credit", "credit == TRUE AND doctype == nil"),
            item("filter.debit", "credit <> TRUE  AND doctype == nil"),
            FilterItem::line(),
            item("Starred", "star == TRUE"),
            item("Not Starred", "star <> TRUE"),
            FilterItem::line(),
            item("Paid", "(paymentDate <> nil AND doctype == nil)"),
            item("Not Paid/filter", "(paymentDate == nil AND doctype == nil)"),
            FilterItem::line(),
            item("Confirmed", "confirmed == TRUE"),
            item("Not Confirmed", "confirmed <> TRUE")};
}

PredicatePtr FilterMenus::predicate(const QList<Button>& active, const QHash<Button, PredicatePtr>& chosen)
{
    QList<PredicatePtr> parts;
    for (const Button button : active)
        if (const PredicatePtr p = chosen.value(button))
            parts.append(p);
    if (parts.isEmpty())
        return nullptr;
    return parts.size() == 1 ? parts.first() : Predicate::andPredicate(parts);
}
