#include "window/JournalTree.h"

#include "foundation/DateUtils.h"
#include "foundation/Localization.h"
#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "window/PeriodPredicates.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <QLocale>
#include <QTimeZone>

#include <memory>
#include <set>

namespace {

int effectiveGrouping(int grouping)
{
    return (grouping == 3 || grouping == 4 || grouping == 6 || grouping == 52) ? grouping : 1;
}

QYTreeObjectPtr journalNode(const QString& title, const QString& uid, const PredicatePtr& live,
                            const PredicatePtr& range, const JournalTree::BadgeRule& badge)
{
    QYTreeObjectPtr node = QYTreeObject::make(title, QYTreeObject::Kind::Journal);
    node->setUid(uid);
    node->setImage(QStringLiteral("FolderTemplate"));
    node->setPredicate(live ? period::andPredicate(live, range) : range);
    if (badge)
        node->setBadgePredicate(badge(node->predicate()));
    node->setSorting({SortDescriptor(attr::date)});
    return node;
}

// Weeks from the financial-year start, one week-of-year unit at a time. The last week stops at the
// year's end, so that no document is listed under two years, and the uid counts the weeks of the
// year, so that a first and a last week with the same calendar number never share a uid.
void addWeeks(const QYTreeObjectPtr& year, int y, const QDateTime& start, const QDateTime& end,
              const JournalTree::Settings& settings, const PredicatePtr& live, const JournalTree::BadgeRule& badge)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = settings.localeName.isEmpty() ? icu::Locale::getDefault()
                                                             : icu::Locale(settings.localeName.toUtf8().constData());
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status) || !calendar)
        return;
    calendar->setTime(UDate(start.toMSecsSinceEpoch()), status);
    const QString format = lc(QStringLiteral("o.journalWeek"));
    int ordinal = 0;
    QDateTime d = start;
    while (d < end && U_SUCCESS(status)) {
        const int week = calendar->get(UCAL_WEEK_OF_YEAR, status);
        calendar->add(UCAL_WEEK_OF_YEAR, 1, status);
        const UDate nextTime = calendar->getTime(status);
        if (U_FAILURE(status))
            break;
        QDateTime next = QDateTime::fromMSecsSinceEpoch(qint64(nextTime), Qt::UTC);
        if (next > end)
            next = end;
        ++ordinal;
        const QString title = format.contains(u"%@")
                                  ? QString(format).replace(QStringLiteral("%@"), QLocale().toString(week))
                                  : format + u' ' + QLocale().toString(week);
        year->appendChild(journalNode(title, QStringLiteral("journal/%1/week_%2").arg(y).arg(ordinal), live,
                                      period::range(d, next, settings.paymentDateSignificant), badge));
        d = next;
    }
}

void addPeriods(const QYTreeObjectPtr& year, int y, int grouping, const JournalTree::Settings& settings,
                const QHash<int, QStringList>& names, const PredicatePtr& live, const JournalTree::BadgeRule& badge)
{
    const QStringList list = names.value(grouping);
    const int count = 12 / grouping;
    if (list.size() < (grouping == 1 ? 12 : count))
        return;
    const int month = settings.financialYearMonth;
    const int day = settings.financialYearDay;
    for (int i = 0; i < count; ++i) {
        const int k = grouping == 1 ? (month - 1 + i) % 12 : i;
        QString title = list[k];
        if (grouping == 1 && day >= 2)
            title += QStringLiteral(" / ") + list[(k + 1) % 12];
        const int m0 = i * grouping + month - 1;
        const int m1 = m0 + grouping;
        const auto start = period::dateWithYear(y + m0 / 12, m0 % 12 + 1, day);
        const auto end = period::dateWithYear(y + m1 / 12, m1 % 12 + 1, day);
        if (!start || !end)
            continue;
        year->appendChild(journalNode(title, QStringLiteral("journal/%1/%2").arg(y).arg(k + 1), live,
                                      period::range(*start, *end, settings.paymentDateSignificant), badge));
    }
}

} // namespace

PredicatePtr JournalTree::datedPredicate(bool paymentDateSignificant)
{
    return Predicate::parse(kNotDeletedNotArchivedPredicate + QStringLiteral(" AND %K != nil"),
                            {period::dateKey(paymentDateSignificant)});
}

PredicatePtr JournalTree::noDatePredicate(bool paymentDateSignificant)
{
    return Predicate::parse(kNotDeletedNotArchivedPredicate
                                + QStringLiteral(" AND %K == nil AND (busy == nil OR busy == false)"),
                            {period::dateKey(paymentDateSignificant)});
}

int JournalTree::financialYear(const QDateTime& date, int day, int month)
{
    const qint64 s = qint64(month) * 100 + day;
    return int((mura::days(date) - s) / 10000);
}

QYTreeObjectPtr JournalTree::build(const QList<QDateTime>& dates, const Settings& settings,
                                   const QHash<int, QStringList>& names, qint64 noDateCount, const PredicatePtr& live,
                                   const BadgeRule& badge)
{
    Settings s = settings;
    s.financialYearMonth = (s.financialYearMonth >= 1 && s.financialYearMonth <= 12) ? s.financialYearMonth : 1;
    s.financialYearDay = (s.financialYearDay >= 1 && s.financialYearDay <= 31) ? s.financialYearDay : 1;
    const int grouping = effectiveGrouping(s.grouping);

    QYTreeObjectPtr group = QYTreeObject::make(lc(QStringLiteral("Journal")), QYTreeObject::Kind::Group);
    group->setUid(QStringLiteral("journal"));
    group->setSourceGroup(true);

    std::set<int> years;
    for (const QDateTime& date : dates)
        if (date.isValid())
            years.insert(financialYear(date, s.financialYearDay, s.financialYearMonth));

    bool addedYear = false;
    for (auto it = years.rbegin(); it != years.rend(); ++it) {
        const int y = *it;
        const auto start = period::dateWithYear(y, s.financialYearMonth, s.financialYearDay);
        const auto end = period::dateWithYear(y + 1, s.financialYearMonth, s.financialYearDay);
        if (!start || !end)
            continue;
        QString title = QString::number(y);
        if (s.financialYearMonth * 100 + s.financialYearDay >= 102)
            title += QStringLiteral(" / ") + QString::number(y + 1).mid(2);
        QYTreeObjectPtr year = journalNode(title, QStringLiteral("journal/%1").arg(y), live,
                                           period::range(*start, *end, s.paymentDateSignificant), badge);
        if (grouping == 52)
            addWeeks(year, y, *start, *end, s, live, badge);
        else
            addPeriods(year, y, grouping, s, names, live, badge);
        group->appendChild(year);
        addedYear = true;
    }

    if (!addedYear || noDateCount > 0) {
        QYTreeObjectPtr none = QYTreeObject::make(lc(QStringLiteral("no-date")));
        none->setUid(QStringLiteral("journal/others"));
        none->setImage(QStringLiteral("FolderTemplate"));
        none->setPredicate(noDatePredicate(s.paymentDateSignificant));
        none->setSorting({SortDescriptor(attr::date)});
        group->appendChild(none);
    }
    group->updateParents();
    return group;
}
