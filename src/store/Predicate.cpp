/*
 * Builds condition trees, reports their faults, prints them as text and passes them on to be run.
 * The factories fill a fresh node and give it out as a pointer to const, so a subtree can be
 * shared between trees. A tree with a fault in it is still an ordinary object; errorString() walks
 * down to find the fault. No comparison is interpreted here: validate(), evaluate() and toSql()
 * bind the tree to an entity through BoundPredicate and take the error, the answer or the SQL from
 * the bound form.
 */
#include "store/Predicate.h"

#include "store/BoundPredicate.h"
#include "store/ManagedObject.h"
#include "store/PredicateParser.h"

#include "foundation/Decimal.h"
#include "foundation/MuraLogger.h"

#include <QDateTime>

#include <algorithm>

namespace {

std::shared_ptr<Predicate> makeNode()
{
    return std::make_shared<Predicate>();
}

// Recurses for lists, so {1, {2, 3}} is written with its inner braces. An absent value becomes nil
// before its type is looked at.
QString constantText(const QVariant& v)
{
    if (AttributeDescription::isAbsent(v))
        return QStringLiteral("nil");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QString: {
        QString s = v.toString();
        // Backslashes go first: in the other order the backslash put before a quote would itself
        // be doubled, and the tokenizer would then take the quote as the end of the string.
        s.replace(u'\\', QStringLiteral("\\\\"));
        s.replace(u'"', QStringLiteral("\\\""));
        return u'"' + s + u'"';
    }
    case QMetaType::QDateTime:
        // Milliseconds become seconds with three decimals, so 1500 ms since the epoch prints as
        // CAST(1.500, "NSDate").
        return QStringLiteral("CAST(%1, \"NSDate\")").arg(v.toDateTime().toMSecsSinceEpoch() / 1000.0, 0, 'f', 3);
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& e : v.toList())
            parts.append(constantText(e));
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    case QMetaType::QByteArray: return u'<' + QString::fromLatin1(v.toByteArray().toHex()) + u'>';
    default:
        if (v.typeId() == qMetaTypeId<Decimal>())
            return v.value<Decimal>().toString();
        return v.toString();
    }
}

QString expressionText(const Predicate::Expression& e)
{
    return e.kind == Predicate::Expression::Kind::KeyPath ? e.keyPath : constantText(e.constant);
}

} // namespace

PredicatePtr Predicate::parse(const QString& format, const QVariantList& arguments)
{
    PredicateParser parser(format, arguments);
    StoreResult<PredicatePtr> result = parser.parse();
    if (result)
        return std::move(*result);
    const QString& error = result.error().description;
    MuraLogger::error(QStringLiteral("Unable to parse the predicate \"") + format + QStringLiteral("\": ") + error);
    return invalid(QStringLiteral("unable to parse \"") + format + QStringLiteral("\": ") + error);
}

PredicatePtr Predicate::invalid(const QString& error)
{
    auto p = makeNode();
    p->m_kind = Kind::Invalid;
    p->m_error = error;
    return p;
}

PredicatePtr Predicate::truePredicate()
{
    // Built on the first call and shared by the later ones, which is possible because the node is
    // const.
    static const PredicatePtr p = [] {
        auto n = makeNode();
        n->m_kind = Kind::True;
        return n;
    }();
    return p;
}

PredicatePtr Predicate::falsePredicate()
{
    static const PredicatePtr p = [] {
        auto n = makeNode();
        n->m_kind = Kind::False;
        return n;
    }();
    return p;
}

PredicatePtr Predicate::comparison(const QString& key, Operator op, const QVariant& value, int options)
{
    Expression left;
    left.kind = Expression::Kind::KeyPath;
    left.keyPath = key;
    Expression right;
    right.constant = value;
    return comparisonOf(left, op, options, right);
}

PredicatePtr Predicate::comparisonOf(const Expression& left, Operator op, int options, const Expression& right)
{
    auto p = makeNode();
    p->m_kind = Kind::Comparison;
    p->m_op = op;
    p->m_options = options;
    p->m_left = left;
    p->m_right = right;
    if (left.kind == Expression::Kind::Constant && right.kind == Expression::Kind::KeyPath) {
        // "5 < amount" is "amount > 5"; text and list operators have no mirror image.
        static const Operator mirror[] = {Operator::Equal,          Operator::NotEqual, Operator::Greater,
                                          Operator::GreaterOrEqual, Operator::Less,     Operator::LessOrEqual};
        // The mirror table is indexed by the enum value, so it depends on the six order operators
        // coming first in Operator: Less is 2 and mirror[2] is Greater, while Contains is 8 and
        // stays unswapped.
        if (int(op) <= int(Operator::GreaterOrEqual)) {
            p->m_op = mirror[int(op)];
            std::swap(p->m_left, p->m_right);
        }
    }
    return p;
}

PredicatePtr Predicate::andPredicate(const QList<PredicatePtr>& subpredicates)
{
    auto p = makeNode();
    p->m_kind = Kind::And;
    p->m_subpredicates = subpredicates;
    return p;
}

PredicatePtr Predicate::orPredicate(const QList<PredicatePtr>& subpredicates)
{
    auto p = makeNode();
    p->m_kind = Kind::Or;
    p->m_subpredicates = subpredicates;
    return p;
}

PredicatePtr Predicate::notPredicate(const PredicatePtr& subpredicate)
{
    auto p = makeNode();
    p->m_kind = Kind::Not;
    p->m_subpredicates = {subpredicate};
    return p;
}

bool Predicate::isValid() const
{
    return errorString().isEmpty();
}

int Predicate::nesting() const
{
    // NOT (a == 1 OR b == 2) gives 2: the comparisons count 0, the OR 1 and the NOT 2. Null
    // entries are skipped here; errorString() is what reports them.
    int deepest = 0;
    for (const PredicatePtr& sub : m_subpredicates)
        if (sub)
            deepest = std::max(deepest, sub->nesting());
    return m_kind == Kind::And || m_kind == Kind::Or || m_kind == Kind::Not ? deepest + 1 : deepest;
}

QString Predicate::errorString() const
{
    // An Invalid node without a message still needs a non-empty text, because isValid() takes an
    // empty string as no fault.
    if (m_kind == Kind::Invalid)
        return m_error.isEmpty() ? QStringLiteral("invalid predicate") : m_error;
    // The search goes depth first and left to right, so the leftmost fault is the one reported.
    for (const PredicatePtr& sub : m_subpredicates) {
        if (!sub)
            return QStringLiteral("missing subpredicate");
        const QString e = sub->errorString();
        if (!e.isEmpty())
            return e;
    }
    return {};
}

QString Predicate::operatorText(Operator op)
{
    switch (op) {
    case Operator::Equal: return QStringLiteral("==");
    case Operator::NotEqual: return QStringLiteral("!=");
    case Operator::Less: return QStringLiteral("<");
    case Operator::LessOrEqual: return QStringLiteral("<=");
    case Operator::Greater: return QStringLiteral(">");
    case Operator::GreaterOrEqual: return QStringLiteral(">=");
    case Operator::BeginsWith: return QStringLiteral("BEGINSWITH");
    case Operator::EndsWith: return QStringLiteral("ENDSWITH");
    case Operator::Contains: return QStringLiteral("CONTAINS");
    case Operator::Like: return QStringLiteral("LIKE");
    case Operator::In: return QStringLiteral("IN");
    }
    return {};
}

QString Predicate::format() const
{
    switch (m_kind) {
    case Kind::Invalid: return QStringLiteral("<invalid: ") + m_error + u'>';
    case Kind::True: return QStringLiteral("TRUEPREDICATE");
    case Kind::False: return QStringLiteral("FALSEPREDICATE");
    case Kind::Comparison: {
        QString op = operatorText(m_op);
        // Both options together, 1 | 2 = 3, print as [cd]; without options no brackets are
        // written.
        if (m_options) {
            op += u'[';
            if (m_options & CaseInsensitive)
                op += u'c';
            if (m_options & DiacriticInsensitive)
                op += u'd';
            op += u']';
        }
        return expressionText(m_left) + u' ' + op + u' ' + expressionText(m_right);
    }
    case Kind::Not:
        // value(0) gives a null pointer for an empty list, where m_subpredicates[0] would be out
        // of range.
        return QStringLiteral("NOT ")
               + (m_subpredicates.value(0) ? u'(' + m_subpredicates[0]->format() + u')' : QString());
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const PredicatePtr& sub : m_subpredicates) {
            if (!sub)
                continue;
            // Parentheses keep the grouping when the text is read back: an OR inside an AND prints
            // as a == 1 AND (b == 2 OR c == 3). A NOT puts them around its own operand and needs
            // none here.
            const bool compound = sub->m_kind == Kind::And || sub->m_kind == Kind::Or;
            parts.append(compound ? u'(' + sub->format() + u')' : sub->format());
        }
        return parts.join(m_kind == Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    }
    return {};
}

StoreResult<void> Predicate::validate(const EntityDescription& entity) const
{
    auto bound = BoundPredicate::bind(*this, entity);
    if (!bound)
        return Failure{bound.error()};
    return {};
}

bool Predicate::evaluate(const EntityDescription& entity, const QVector<QVariant>& values) const
{
    // Binding is repeated on each call, and a failed one answers false, so a caller cannot tell a
    // faulty tree from a record that does not match.
    const auto bound = BoundPredicate::bind(*this, entity);
    return bound && bound->evaluate(values);
}

bool Predicate::evaluate(const ManagedObject& object) const
{
    // Position i must hold the value of attribute i, because the other overload takes values by
    // attribute index; hence the loop in the entity's own order.
    QVector<QVariant> values;
    values.reserve(object.entity().attributeCount());
    for (int i = 0; i < object.entity().attributeCount(); ++i)
        values.append(object.primitiveValue(object.entity().attributeAt(i).name()));
    return evaluate(object.entity(), values);
}

StoreResult<Predicate::Sql> Predicate::toSql(const EntityDescription& entity) const
{
    const auto bound = BoundPredicate::bind(*this, entity);
    if (!bound)
        return Failure{bound.error()};
    Sql sql;
    bound->appendSql(sql.where, sql.bindings);
    return sql;
}
