/*
 * Sorts records by a list of descriptors in two forms: orderBy() writes SQL text and compare()
 * walks the same list over values in memory. Both skip a descriptor whose key the entity lacks, so
 * only check() reports such a key, and a caller that wants the error has to ask it first. For
 * texts the two forms pick matching rules, zq_fold or a ZQ collation in SQL and the textfolding
 * functions in memory, so a change to one needs the same change in the other.
 */
#include "store/RecordOrder.h"

#include "store/StorageValue.h"
#include "store/TextFolding.h"

namespace recordorder {

StoreResult<void> check(const QList<SortDescriptor>& sort, const EntityDescription& entity)
{
    for (const SortDescriptor& d : sort)
        if (!entity.attribute(d.key))
            return Failure{
                StoreError::make(StoreError::Code::UnknownKey,
                                 QStringLiteral("keypath %1 not found in entity %2").arg(d.key, entity.name()))};
    return {};
}

QString orderBy(const QList<SortDescriptor>& sort, const EntityDescription& entity)
{
    QString sql = QStringLiteral(" ORDER BY ");
    for (const SortDescriptor& d : sort) {
        const AttributeDescription* a = entity.attribute(d.key);
        if (!a)
            continue;
        const QString column = storagevalue::quotedIdentifier(a->name());
        const bool text = a->type() == AttributeDescription::Type::String;
        QString term = column;
        if (text && d.comparison == SortDescriptor::Comparison::CaseInsensitive)
            term = QStringLiteral("zq_fold(%1, 1)").arg(column);
        else if (text && d.comparison == SortDescriptor::Comparison::Localized)
            term = column + QStringLiteral(" COLLATE ZQLOCALIZED");
        else if (text && d.comparison == SortDescriptor::Comparison::LocalizedCaseInsensitive)
            term = column + QStringLiteral(" COLLATE ZQLOCALIZEDNOCASE");
        // Each term ends in a comma because the key term below follows in any case. A
        // case-insensitive, descending sort on a text "title" gives: ORDER BY zq_fold("title", 1)
        // DESC, Z_PK ASC.
        sql += term + (d.ascending ? QStringLiteral(" ASC, ") : QStringLiteral(" DESC, "));
    }
    sql += QStringLiteral("Z_PK ASC");
    return sql;
}

namespace {

QVariant effectiveValue(const Record& r, const AttributeDescription& a)
{
    const QVariant& v = r.values->at(a.index());
    return AttributeDescription::isAbsent(v) ? a.absentValue() : v;
}

int compareOne(const SortDescriptor& d, const AttributeDescription& attribute, const QVariant& x, const QVariant& y)
{
    const bool ax = AttributeDescription::isAbsent(x);
    const bool ay = AttributeDescription::isAbsent(y);
    // An absent value sorts below a present one, as NULL does in SQLite. The callers negate the
    // result for a descending sort, which puts absent values last there.
    if (ax || ay)
        return ax == ay ? 0 : (ax ? -1 : 1);
    if (attribute.type() == AttributeDescription::Type::String) {
        switch (d.comparison) {
        // Leaves the switch for the plain comparison below, which non-text attributes reach
        // whatever comparison the descriptor names.
        case SortDescriptor::Comparison::Default: break;
        case SortDescriptor::Comparison::CaseInsensitive:
            return storagevalue::textCompare(textfolding::fold(x.toString(), textfolding::CaseInsensitive),
                                             textfolding::fold(y.toString(), textfolding::CaseInsensitive));
        case SortDescriptor::Comparison::Localized:
            return textfolding::localizedCompare(x.toString(), y.toString(), false);
        case SortDescriptor::Comparison::LocalizedCaseInsensitive:
            return textfolding::localizedCompare(x.toString(), y.toString(), true);
        }
    }
    return storagevalue::compare(attribute, x, y);
}

} // namespace

int compareValues(const SortDescriptor& sort, const AttributeDescription& attribute, const QVariant& a,
                  const QVariant& b)
{
    const auto effective = [&](const QVariant& v) {
        return AttributeDescription::isAbsent(v) ? attribute.absentValue() : v;
    };
    const int c = compareOne(sort, attribute, effective(a), effective(b));
    return sort.ascending ? c : -c;
}

int compare(const QList<SortDescriptor>& sort, const Record& a, const Record& b)
{
    for (const SortDescriptor& d : sort) {
        const AttributeDescription* aa = a.entity->attribute(d.key);
        const AttributeDescription* ab = b.entity->attribute(d.key);
        if (!aa || !ab)
            continue;
        // Each value is read at the index its own entity gives the key, so records of two entities
        // can be compared. The type that decides the comparison is that of the first record's
        // attribute.
        int c = compareOne(d, *aa, effectiveValue(a, *aa), effectiveValue(b, *ab));
        if (c != 0)
            return d.ascending ? c : -c;
    }
    // The key runs upwards even when the descriptors are descending, to match "Z_PK ASC".
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
}

} // namespace recordorder
