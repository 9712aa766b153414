#pragma once

#include "window/QYTreeObject.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

// The journal group of the source list: one node per financial year that holds documents, inside
// each its periods (months, quarters, trimesters, semesters) or weeks, and the node of documents
// without a date. Pure: the caller fetches the dates and the no-date count.
class JournalTree
{
public:
    struct Settings
    {
        bool paymentDateSignificant = false;
        int grouping = 1;         // 3, 4, 6 or 52 as they are; anything else means months
        int financialYearDay = 1; // 29 to 31 are clamped to each month's length
        int financialYearMonth = 1;
        QString localeName; // the calendar's locale for week numbers; empty: the user's
    };

    // The date key's fetch: live documents that have a value for it.
    static PredicatePtr datedPredicate(bool paymentDateSignificant);
    // Live documents without the key's date that are not being imported.
    static PredicatePtr noDatePredicate(bool paymentDateSignificant);

    // The financial year a date belongs to: the calendar year in which that financial year starts.
    static int financialYear(const QDateTime& date, int day, int month);

    // The journal group. `names` maps the grouping to the period names of a year; `noDateCount`
    // decides the no-date node when there are years; `live` is the tree's shared filter and
    // `badgeRule` gives a node's badge predicate for its predicate (none without a rule).
    using BadgeRule = std::function<PredicatePtr(const PredicatePtr&)>;
    static QYTreeObjectPtr build(const QList<QDateTime>& dates, const Settings& settings,
                                 const QHash<int, QStringList>& names, qint64 noDateCount, const PredicatePtr& live,
                                 const BadgeRule& badgeRule = {});
};
