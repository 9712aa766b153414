#include "window/SavedDocuments.h"

#include "foundation/NotificationCenter.h"
#include "model/AttributeKeys.h"
#include "store/BoundPredicate.h"
#include "store/ChangeSet.h"
#include "store/ManagedObject.h"
#include "window/JournalTree.h"
#include "window/PeriodPredicates.h"

#include <set>

namespace {

QVector<QVariant> valuesOf(const EntityDescription& entity, const QVariantMap& map)
{
    QVector<QVariant> values(entity.attributeCount());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (const int i = entity.indexOfAttribute(it.key()); i >= 0)
            values[i] = it.value();
    return values;
}

QVector<QVariant> storedValues(const ManagedObject& object)
{
    const EntityDescription& entity = object.entity();
    QVector<QVariant> values(entity.attributeCount());
    for (int i = 0; i < entity.attributeCount(); ++i)
        values[i] = object.primitiveValue(entity.attributeAt(i).name());
    return values;
}

// A predicate bound to the documents, evaluated over stored values.
class Test
{
public:
    Test(const Predicate& predicate, const EntityDescription& entity)
    {
        if (auto bound = BoundPredicate::bind(predicate, entity))
            m_bound = std::move(*bound);
    }
    bool binds() const { return m_bound.has_value(); }
    bool operator()(const std::optional<QVector<QVariant>>& values) const
    {
        return values && m_bound && m_bound->evaluate(*values);
    }

private:
    std::optional<BoundPredicate> m_bound;
};

QVariant valueOf(const std::optional<QVector<QVariant>>& values, int index)
{
    return values && index >= 0 && index < values->size() ? values->at(index) : QVariant();
}

std::set<int> yearsOf(const QYTreeFactory::TreeInput& input)
{
    const JournalTree::Settings& s = input.journal;
    const int month = s.financialYearMonth >= 1 && s.financialYearMonth <= 12 ? s.financialYearMonth : 1;
    const int day = s.financialYearDay >= 1 && s.financialYearDay <= 31 ? s.financialYearDay : 1;
    std::set<int> years;
    for (const QDateTime& date : input.journalDates)
        if (date.isValid())
            years.insert(JournalTree::financialYear(date, day, month));
    return years;
}

} // namespace

void SavedDocuments::add(const ChangeSet& changes)
{
    const auto take = [&](const ObjectChange& change, const Document& document) {
        auto it = m_documents.find(change.uid);
        if (it == m_documents.end())
            m_documents.insert(change.uid, document);
        else
            it->after = document.after;
    };
    const auto isDocument = [&](const ObjectChange& change) {
        if (change.entityName != u"DocumentSchema")
            return false;
        if (!change.object || change.uid.isEmpty()) {
            m_others = true;
            return false;
        }
        m_entity = &change.object->entity();
        return true;
    };
    for (const ObjectChange& change : changes.inserted)
        if (isDocument(change))
            take(change, Document{std::nullopt, storedValues(*change.object)});
        else
            m_others = m_others || change.entityName != u"DocumentSchema";
    for (const ObjectChange& change : changes.updated)
        if (isDocument(change)) {
            QVector<QVariant> after = storedValues(*change.object);
            QVector<QVariant> before = after;
            for (auto it = change.oldValues.cbegin(); it != change.oldValues.cend(); ++it)
                if (const int i = m_entity->indexOfAttribute(it.key()); i >= 0)
                    before[i] = it.value();
            take(change, Document{before, after});
        } else {
            m_others = true;
        }
    for (const ObjectChange& change : changes.deleted)
        if (isDocument(change))
            take(change, Document{valuesOf(*m_entity, change.oldValues), std::nullopt});
        else
            m_others = true;
    // A record refreshed by another context's save reports no values before.
    if (!changes.refreshed.isEmpty())
        m_others = true;
}

void SavedDocuments::add(const SavedDocuments& later)
{
    m_others = m_others || later.m_others;
    if (later.m_entity)
        m_entity = later.m_entity;
    for (auto it = later.m_documents.cbegin(); it != later.m_documents.cend(); ++it) {
        auto mine = m_documents.find(it.key());
        if (mine == m_documents.end())
            m_documents.insert(it.key(), it.value());
        else
            mine->after = it->after;
    }
}

std::optional<QYTreeFactory::TreeInput> SavedDocuments::advance(const QYTreeFactory::TreeInput& input) const
{
    if (m_others)
        return std::nullopt;
    QYTreeFactory::TreeInput next = input;
    if (m_documents.isEmpty() || !m_entity)
        return next;
    const EntityDescription& entity = *m_entity;
    const bool byPayment = input.journal.paymentDateSignificant;
    const Test dated(*JournalTree::datedPredicate(byPayment), entity);
    const Test undated(*JournalTree::noDatePredicate(byPayment), entity);
    const Test live(*QYTreeFactory::liveFilter(), entity);
    if (!dated.binds() || !undated.binds() || !live.binds())
        return std::nullopt;
    const int dateIndex = entity.indexOfAttribute(period::dateKey(byPayment));
    const int groupIndex = entity.indexOfAttribute(attr::importGroupDate);
    const int createdIndex = entity.indexOfAttribute(attr::dateCreated);
    if (dateIndex < 0 || groupIndex < 0 || createdIndex < 0)
        return std::nullopt;

    const JournalTree::Settings& s = input.journal;
    const int month = s.financialYearMonth >= 1 && s.financialYearMonth <= 12 ? s.financialYearMonth : 1;
    const int day = s.financialYearDay >= 1 && s.financialYearDay <= 31 ? s.financialYearDay : 1;
    const auto yearOf = [&](const std::optional<QVector<QVariant>>& values) -> std::optional<int> {
        if (!dated(values))
            return std::nullopt;
        const QDateTime date = valueOf(values, dateIndex).toDateTime();
        if (!date.isValid())
            return std::nullopt;
        return JournalTree::financialYear(date, day, month);
    };
    std::set<int> years = yearsOf(input);
    const QDateTime newestGroup = input.newestImportGroup.value_or(QDateTime());
    const bool hasNewest = input.newestImportCreated || input.newestImportGroup;
    int newImports = 0;
    for (const Document& document : m_documents) {
        // The journal: a year a document entered is added; one it left may be empty now.
        const std::optional<int> yearBefore = yearOf(document.before), yearAfter = yearOf(document.after);
        if (yearBefore && yearBefore != yearAfter)
            return std::nullopt;
        if (yearAfter && years.insert(*yearAfter).second)
            next.journalDates.append(valueOf(document.after, dateIndex).toDateTime());
        next.noDateCount += int(undated(document.after)) - int(undated(document.before));

        // The newest import: the first live document of the newest import group.
        const bool liveBefore = live(document.before), liveAfter = live(document.after);
        const QDateTime groupBefore = valueOf(document.before, groupIndex).toDateTime();
        const QDateTime groupAfter = valueOf(document.after, groupIndex).toDateTime();
        const bool unchanged =
            liveBefore == liveAfter
            && (!liveAfter
                || (groupBefore == groupAfter
                    && valueOf(document.before, createdIndex) == valueOf(document.after, createdIndex)));
        if (unchanged)
            continue;
        // Only an insertion that starts a newer group is told from the changes; a document that
        // left or moved may have been the newest, and one inserted into the newest group comes
        // after the group's first.
        if (document.before || !liveAfter)
            return std::nullopt;
        if (!hasNewest)
            return std::nullopt;
        // Without a group it comes after every dated one, and among the undated after the first.
        if (!groupAfter.isValid())
            continue;
        if (!newestGroup.isValid() || groupAfter > newestGroup) {
            if (++newImports > 1)
                return std::nullopt; // which of them the store puts first is its own
            const QDateTime created = valueOf(document.after, createdIndex).toDateTime();
            next.newestImportGroup = groupAfter;
            next.newestImportCreated = created.isValid() ? std::optional<QDateTime>(created) : std::nullopt;
        }
    }
    return next;
}

bool SavedDocuments::sameTree(const QYTreeFactory::TreeInput& a, const QYTreeFactory::TreeInput& b)
{
    return yearsOf(a) == yearsOf(b) && (a.noDateCount > 0) == (b.noDateCount > 0)
           && a.newestImportCreated == b.newestImportCreated;
}

bool SavedDocuments::followedBySaves(const Notification& notice)
{
    return notice.value.metaType() == QMetaType::fromType<ChangeOrigin>();
}

std::optional<qint64> SavedDocuments::countChange(const Predicate& predicate) const
{
    if (m_documents.isEmpty())
        return 0;
    if (!m_entity)
        return std::nullopt;
    const Test test(predicate, *m_entity);
    if (!test.binds())
        return std::nullopt;
    qint64 change = 0;
    for (const Document& document : m_documents)
        change += int(test(document.after)) - int(test(document.before));
    return change;
}
