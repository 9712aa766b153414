#include "window/QYTreeFactory.h"

#include "foundation/DateUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "window/PeriodPredicates.h"

#include <QCollator>

#include <algorithm>

namespace {

using Kind = QYTreeObject::Kind;

const QList<SortDescriptor>& byDate()
{
    static const QList<SortDescriptor> s = {SortDescriptor(attr::date)};
    return s;
}

const QList<SortDescriptor>& byUpdate()
{
    static const QList<SortDescriptor> s = {SortDescriptor(attr::dateUpdated, false)};
    return s;
}

const QList<SortDescriptor>& byCreation()
{
    static const QList<SortDescriptor> s = {SortDescriptor(attr::dateCreated, false)};
    return s;
}

PredicatePtr live(const PredicatePtr& p)
{
    return period::andPredicate(QYTreeFactory::liveFilter(), p);
}

QYTreeObjectPtr makeNode(Kind kind, const QString& titleKey, const QString& uid, const QString& image,
                         const PredicatePtr& predicate, const PredicatePtr& badge, const QList<SortDescriptor>& sorting)
{
    QYTreeObjectPtr node = QYTreeObject::make(lc(titleKey), kind);
    node->setUid(uid);
    node->setImage(image);
    node->setPredicate(predicate);
    node->setBadgePredicate(badge);
    node->setSorting(sorting);
    return node;
}

struct Group
{
    Kind kind;
    const char* titleKey;
    const char* uid;
    const char* image;
    const char* recordClause;
    const char* unassignedKey;
    const char* unassignedUid;
    const char* unassignedClause;
};

void addGroup(QList<QYTreeObjectPtr>& nodes, const Group& g, QList<QYTreeFactory::Record> records, bool showUnconfirmed)
{
    QYTreeObjectPtr group = QYTreeObject::make(lc(QString::fromLatin1(g.titleKey)), Kind::Group);
    group->setUid(QString::fromLatin1(g.uid));
    group->setSourceGroup(true);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.title, b.title) < 0; });
    const QString image = QString::fromLatin1(g.image);
    for (const QYTreeFactory::Record& record : records) {
        const PredicatePtr predicate = live(Predicate::parse(QString::fromLatin1(g.recordClause), {record.uid}));
        QYTreeObjectPtr node = QYTreeObject::make(record.title, g.kind);
        node->setUid(record.uid);
        node->setImage(image);
        node->setPredicate(predicate);
        node->setBadgePredicate(QYTreeFactory::badgeForInboxWidthPredicate(predicate, showUnconfirmed));
        node->setEditable(true);
        node->setDimmed(record.archived);
        node->setEntityUid(record.uid);
        node->setEntityNotes(record.notes);
        group->appendChild(node);
    }
    const PredicatePtr unassigned = live(Predicate::parse(QString::fromLatin1(g.unassignedClause)));
    QYTreeObjectPtr none =
        makeNode(g.kind, QString::fromLatin1(g.unassignedKey), QString::fromLatin1(g.unassignedUid), image, unassigned,
                 QYTreeFactory::badgeForInboxWidthPredicate(unassigned, showUnconfirmed), {});
    none->setEditable(false);
    group->appendChild(none);
    nodes.append(group);
}

} // namespace

PredicatePtr QYTreeFactory::liveFilter()
{
    static const PredicatePtr p = Predicate::parse(kNotDeletedNotArchivedPredicate);
    return p;
}

PredicatePtr QYTreeFactory::unconfirmedFilter()
{
    static const PredicatePtr p =
        Predicate::parse(kNotDeletedNotArchivedPredicate + QStringLiteral(" AND confirmed <> TRUE"));
    return p;
}

PredicatePtr QYTreeFactory::archivedFilter()
{
    static const PredicatePtr p = Predicate::parse(kArchivedPredicate);
    return p;
}

PredicatePtr QYTreeFactory::notDeletedFilter()
{
    static const PredicatePtr p = Predicate::parse(kNotDeletedPredicate);
    return p;
}

PredicatePtr QYTreeFactory::groupFilter(bool showArchived)
{
    return showArchived ? liveFilter() : notDeletedFilter();
}

PredicatePtr QYTreeFactory::badgeForInboxWidthPredicate(const PredicatePtr& predicate, bool showUnconfirmed)
{
    if (!predicate)
        return unconfirmedFilter();
    return showUnconfirmed ? period::andPredicate(predicate, unconfirmedFilter()) : nullptr;
}

QDateTime QYTreeFactory::recentBarrier(const std::optional<QDateTime>& newestImportCreated, double importDateRecent,
                                       const QDateTime& now)
{
    std::optional<QDateTime> last;
    if (newestImportCreated && newestImportCreated->isValid())
        last = newestImportCreated->addDays(-1);
    // The reset moment is kept as seconds in a double: exact to the millisecond, never rounded
    // to the minutes that a single-precision number would keep.
    if (importDateRecent > 0) {
        const QDateTime reset = QDateTime::fromMSecsSinceEpoch(qint64(importDateRecent * 1000.0), Qt::UTC);
        if (!last || *last < reset)
            last = reset;
    }
    return last ? *last : mura::dayStart(now);
}

QList<QYTreeObjectPtr> QYTreeFactory::generateContent(const TreeInput& input)
{
    MuraLogger::debug(QStringLiteral("#tree generateContent"));
    QList<QYTreeObjectPtr> nodes;
    const bool u = input.showUnconfirmed;
    nodes.append(makeNode(Kind::Plain, QStringLiteral("All"), QStringLiteral("all"), QStringLiteral("HomeTemplate"),
                          liveFilter(), nullptr, byDate()));
    nodes.append(makeNode(Kind::Plain, QStringLiteral("Unconfirmed"), QStringLiteral("filter/inbox"),
                          QStringLiteral("UnconfirmedTemplate"), unconfirmedFilter(), unconfirmedFilter(),
                          byCreation()));
    if (input.showPayment) {
        const PredicatePtr p = live(
            Predicate::parse(QStringLiteral("paymentDate == nil AND gross <> nil AND gross <> 0 AND doctype == nil")));
        nodes.append(makeNode(Kind::Plain, QStringLiteral("Not Paid"), QStringLiteral("filter/notpaid"),
                              QStringLiteral("UnpaidTemplate"), p, p, byCreation()));
    }
    const PredicatePtr starred = live(Predicate::parse(QStringLiteral("star == TRUE")));
    nodes.append(makeNode(Kind::Star, QStringLiteral("Starred"), QStringLiteral("filter/starred"),
                          QStringLiteral("StarMarkTemplate"), starred, starred, byCreation()));
    const PredicatePtr empty = live(Predicate::parse(QStringLiteral("asset == nil")));
    nodes.append(makeNode(Kind::Plain, QStringLiteral("tree.nofile"), QStringLiteral("filter/empty"),
                          QStringLiteral("EmptyTemplate"), empty, empty, byCreation()));
    const QDateTime barrier = recentBarrier(input.newestImportCreated, input.importDateRecent, input.now);
    const PredicatePtr recent = live(Predicate::parse(QStringLiteral("importGroupDate >= %@"), {barrier}));
    MuraLogger::debug(QStringLiteral("#tree #recent mode=%1 barrierDate=%2")
                          .arg(input.importDateRecent == 0 ? QStringLiteral("24h") : QStringLiteral("last"),
                               barrier.toString(Qt::ISODate)));
    QYTreeObjectPtr recentNode =
        makeNode(Kind::Import, QStringLiteral("Recent Imports"), QStringLiteral("filter/recent"),
                 QStringLiteral("RecentTemplate"), recent, recent, byCreation());
    recentNode->setDateString(mura::dayStart(input.now).toString(Qt::ISODate));
    nodes.append(recentNode);
    QYTreeObjectPtr trash = makeNode(Kind::Trash, QStringLiteral("Trash"), QStringLiteral("journal/trash"),
                                     QStringLiteral("TrashTemplate"), archivedFilter(), nullptr, byUpdate());
    trash->setTrash(true);
    nodes.append(trash);

    nodes.append(JournalTree::build(input.journalDates, input.journal, input.periodNames, input.noDateCount,
                                    liveFilter(),
                                    [u](const PredicatePtr& p) { return badgeForInboxWidthPredicate(p, u); }));

    if (input.showContact)
        addGroup(nodes,
                 {Kind::Contact, "Contacts", "contacts", "ProviderTemplate", "contact == %@", "no-provider",
                  "contacts/unassigned", "contact == nil"},
                 input.contacts, u);
    if (input.showCategory)
        addGroup(nodes,
                 {Kind::Category, "Categories", "categories", "CategoryTemplate", "category == %@", "no-category",
                  "category/unassigned", "category == nil"},
                 input.categories, u);
    if (input.showTag)
        addGroup(nodes,
                 {Kind::Tag, "Tags", "tags", "TagTemplate", "%@ IN zqTagsUIDList", "no-tags", "tags/unassigned",
                  "zqTagsUIDList.@count == 0"},
                 input.tags, u);
    for (const QYTreeObjectPtr& node : nodes)
        node->updateParents();
    return nodes;
}

void BadgeCounts::countNodes(const QList<QYTreeObjectPtr>& nodes, const Counter& count,
                             const std::function<bool()>& stop)
{
    for (const QYTreeObjectPtr& node : nodes) {
        if (stop && stop())
            return;
        if (const PredicatePtr& badge = node->badgePredicate()) {
            const QString key = badge->format();
            const qint64 n = count(badge);
            if (key.size() >= 2) {
                QMutexLocker lock(&m_mutex);
                if (n > 0)
                    m_counts.insert(key, n);
                else
                    m_counts.remove(key);
            }
        }
        countNodes(node->children(), count, stop);
    }
}

void BadgeCounts::applyBadges(const QList<QYTreeObjectPtr>& nodes) const
{
    for (const QYTreeObjectPtr& node : nodes) {
        if (const PredicatePtr& badge = node->badgePredicate()) {
            const QString key = badge->format();
            if (key.size() >= 2) {
                const qint64 n = cached(key).value_or(0);
                node->setBadge(n > 0 ? zqCompactNumberWithNumber(n) : QString());
            }
        }
        node->setCount(-1);
        applyBadges(node->children());
    }
}

void BadgeCounts::adjust(const QString& key, qint64 change)
{
    if (change == 0)
        return;
    QMutexLocker lock(&m_mutex);
    const auto it = m_counts.find(key);
    const qint64 n = (it == m_counts.end() ? 0 : *it) + change;
    if (n > 0)
        m_counts.insert(key, n);
    else
        m_counts.remove(key);
}

std::optional<qint64> BadgeCounts::cached(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_counts.constFind(key);
    if (it == m_counts.cend())
        return std::nullopt;
    return *it;
}
