#include "window/DocumentRow.h"

#include "foundation/Decimal.h"
#include "model/DocumentSchema.h"
#include "store/AttributeDescription.h"
#include "store/TextFolding.h"

#include <QStringList>

namespace {

const QStringList& rowAttributes()
{
    static const QStringList keys = {
        QStringLiteral("title"),       QStringLiteral("name"),         QStringLiteral("notes"),
        QStringLiteral("content"),     QStringLiteral("currencyCode"), QStringLiteral("date"),
        QStringLiteral("paymentDate"), QStringLiteral("gross"),        QStringLiteral("amount"),
        QStringLiteral("credit"),      QStringLiteral("star"),         QStringLiteral("confirmed"),
        QStringLiteral("statusCode"),  QStringLiteral("doctype"),      QStringLiteral("archived"),
        QStringLiteral("deleted_"),    QStringLiteral("contact"),      QStringLiteral("category"),
        QStringLiteral("dateCreated"), QStringLiteral("dateUpdated")};
    return keys;
}

std::optional<Decimal> decimalOf(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool))
        return Decimal(n);
    return std::nullopt;
}

std::optional<int> compareValues(const QVariant& a, const QVariant& b)
{
    if (const auto da = decimalOf(a), db = decimalOf(b); da && db) {
        const auto order = *da <=> *db;
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString());
    return std::nullopt;
}

bool comparisonMatches(const Predicate& p, const DocumentRow& row)
{
    if (p.left().kind != Predicate::Expression::Kind::KeyPath)
        return false;
    const QVariant value = row.value(p.left().keyPath);
    const QVariant constant = p.right().constant;
    const bool absent = AttributeDescription::isAbsent(value);
    const bool nilConstant = AttributeDescription::isAbsent(constant);
    using Op = Predicate::Operator;
    const int fold = p.options();
    switch (p.op()) {
    case Op::Equal:
    case Op::NotEqual: {
        bool equal;
        if (absent || nilConstant)
            equal = absent && nilConstant;
        else if (value.typeId() == QMetaType::QString && constant.typeId() == QMetaType::QString)
            equal = textfolding::matches(textfolding::Match::Equal, value.toString(), constant.toString(), fold);
        else
            equal = compareValues(value, constant) == 0;
        return p.op() == Op::Equal ? equal : !equal;
    }
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        if (absent || nilConstant)
            return false;
        const std::optional<int> c = compareValues(value, constant);
        if (!c)
            return false;
        return p.op() == Op::Less          ? *c < 0
               : p.op() == Op::LessOrEqual ? *c <= 0
               : p.op() == Op::Greater     ? *c > 0
                                           : *c >= 0;
    }
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like: {
        if (absent || nilConstant)
            return false;
        const textfolding::Match match = p.op() == Op::BeginsWith ? textfolding::Match::BeginsWith
                                         : p.op() == Op::EndsWith ? textfolding::Match::EndsWith
                                         : p.op() == Op::Contains ? textfolding::Match::Contains
                                                                  : textfolding::Match::Like;
        return textfolding::matches(match, value.toString(), constant.toString(), fold);
    }
    case Op::In: return false;
    }
    return false;
}

} // namespace

DocumentRow DocumentRow::fromDocument(const DocumentSchema& document, const QHash<QString, QString>& contactTitles,
                                      const QHash<QString, QString>& categoryTitles,
                                      const QHash<QString, QString>& tagTitles)
{
    DocumentRow row;
    row.uid = document.uid();
    for (const QString& key : rowAttributes())
        row.values.insert(key, document.value(key));
    row.values.insert(QStringLiteral("uid"), row.uid);
    row.values.insert(QStringLiteral("zqContactTitle"),
                      contactTitles.value(document.stringValue(QStringLiteral("contact"))));
    row.values.insert(QStringLiteral("zqCategoryTitle"),
                      categoryTitles.value(document.stringValue(QStringLiteral("category"))));
    QStringList tags;
    for (const QString& uid : document.zqTagsUIDList())
        if (tagTitles.contains(uid))
            tags.append(tagTitles.value(uid));
    row.values.insert(QStringLiteral("zqTagsAsCommaSeparatedString"), tags.join(QStringLiteral(", ")));
    return row;
}

bool rowMatches(const Predicate& p, const DocumentRow& row)
{
    switch (p.kind()) {
    case Predicate::Kind::True: return true;
    case Predicate::Kind::False:
    case Predicate::Kind::Invalid: return false;
    case Predicate::Kind::Comparison: return comparisonMatches(p, row);
    case Predicate::Kind::Not: return !p.subpredicates().isEmpty() && !rowMatches(*p.subpredicates().first(), row);
    case Predicate::Kind::And:
        for (const PredicatePtr& sub : p.subpredicates())
            if (!rowMatches(*sub, row))
                return false;
        return true;
    case Predicate::Kind::Or:
        for (const PredicatePtr& sub : p.subpredicates())
            if (rowMatches(*sub, row))
                return true;
        return false;
    }
    return false;
}
