#pragma once

#include "window/QYTreeFactory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

// The menus of the filter bar as data: each item a title and a ready predicate over documents.
// The first item of each menu is its "All" item, which carries the button's name and no predicate.
struct FilterItem
{
    QString title;
    PredicatePtr predicate;
    bool separator = false;

    static FilterItem all(const QString& nameKey);
    static FilterItem line() { return {QString(), nullptr, true}; }
};

class FilterMenus
{
public:
    enum Button { Period, Category, Contact, Tag, Features, ButtonCount };

    // The buttons the node leaves visible: none that would repeat the node's own restriction.
    static QList<Button> activeButtons(QYTreeObject::Kind nodeKind);

    // Today, yesterday, 30 and 90 days and 12 months always on the document date; four months,
    // four quarters and three years on the significant date.
    static QList<FilterItem> periodMenu(const QDateTime& now, bool paymentDateSignificant,
                                        const QHash<int, QStringList>& periodNames);
    // Records of the library's pick lists (live), sorted by title, with "category == %@",
    // "contact == %@" or "%@ IN zqTagsUIDList".
    static QList<FilterItem> recordMenu(Button button, const QList<QYTreeFactory::Record>& records);
    static QList<FilterItem> featuresMenu();

    // The name of a period and its year ("May 2024", "2nd quarter 2024").
    static QString titleForDate(const QDateTime& date, int step, const QHash<int, QStringList>& periodNames);
    // The AND of the chosen predicates of the visible buttons; nothing when none is chosen.
    static PredicatePtr predicate(const QList<Button>& active, const QHash<Button, PredicatePtr>& chosen);
};
