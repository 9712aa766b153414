#pragma once

#include "store/StoreError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class EntityDescription;
class ManagedObject;
class Predicate;
using PredicatePtr = std::shared_ptr<const Predicate>;

// A fetch condition, parsed once from a format text and then either compiled to SQL (with bound
// parameters only) or evaluated in memory; both give the same answer.
//
// Format: comparisons = == != <> < <= =< > >= => BEGINSWITH ENDSWITH CONTAINS LIKE IN, each with
// [c] [d] [cd] options; AND && OR || NOT !; parentheses; %@ (a value) and %K (a key) arguments;
// TRUE YES FALSE NO NIL NULL; numbers; quoted strings; {a, b} lists; TRUEPREDICATE FALSEPREDICATE.
// A list key of the entity (EntityDescription::FlagKeyList) takes `%@ IN key` and `key.@count`.
// Nil compares as the platform does: `x != v` holds for an absent x, `x == nil` only for an absent x,
// and order and text comparisons never hold for an absent value.
class Predicate
{
public:
    enum class Kind { Invalid, True, False, Comparison, And, Or, Not };
    enum class Operator {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        BeginsWith,
        EndsWith,
        Contains,
        Like,
        In
    };
    enum Option { CaseInsensitive = 1, DiacriticInsensitive = 2 };

    // How deep conditions may nest: the AND, OR and NOT levels of the tree, and lists in lists (the
    // parser also stops at twice as many parentheses and NOTs open at once). SQLite 3.40 parses a
    // statement with a stack of 100 entries and each condition level of our SQL takes up to three
    // of them, so 20 levels always leave room for the statement around them; a deeper condition
    // is refused by the parser and by every fetch, never by SQLite alone while the in-memory
    // evaluation takes it.
    static constexpr int MaxNesting = 20;

    struct Expression
    {
        enum class Kind { KeyPath, Constant };
        Kind kind = Kind::Constant;
        QString keyPath;
        QVariant constant; // invalid: nil
    };

    // Never nullptr: a text that does not parse gives an Invalid predicate (logged at error level)
    // that every fetch refuses, so that a broken condition never widens into "all records".
    [[nodiscard]] static PredicatePtr parse(const QString& format, const QVariantList& arguments = {});
    template <class... Args>
    static PredicatePtr withFormat(const QString& format, const Args&... arguments)
    {
        return parse(format, QVariantList{QVariant::fromValue(arguments)...});
    }

    static PredicatePtr truePredicate();
    static PredicatePtr falsePredicate();
    static PredicatePtr comparison(const QString& key, Operator op, const QVariant& value, int options = 0);
    static PredicatePtr andPredicate(const QList<PredicatePtr>& subpredicates);
    static PredicatePtr orPredicate(const QList<PredicatePtr>& subpredicates);
    static PredicatePtr notPredicate(const PredicatePtr& subpredicate);
    // A comparison of two expressions; a value on the left and a key on the right are swapped.
    static PredicatePtr comparisonOf(const Expression& left, Operator op, int options, const Expression& right);
    // An Invalid predicate carrying `error`.
    static PredicatePtr invalid(const QString& error);

    Kind kind() const { return m_kind; }
    bool isValid() const;
    // The levels of AND, OR and NOT on the longest path from the root (a comparison: 0).
    int nesting() const;
    // Why the predicate is invalid (the first fault of the tree).
    QString errorString() const;
    const QList<PredicatePtr>& subpredicates() const { return m_subpredicates; }
    const Expression& left() const { return m_left; }
    const Expression& right() const { return m_right; }
    Operator op() const { return m_op; }
    int options() const { return m_options; }

    // Canonical text, e.g. `deleted_ != 1 AND title ==[cd] "Café"`.
    QString format() const;

    // Checks keys against the entity and coerces constants to the attribute types; fails as
    // BoundPredicate::bind() for an unknown key, a value of the wrong type or a malformed node.
    StoreResult<void> validate(const EntityDescription& entity) const;

    // In-memory evaluation over a record's values (indexed like the entity's attributes). Call
    // validate() first; an invalid tree evaluates to false.
    bool evaluate(const EntityDescription& entity, const QVector<QVariant>& values) const;
    bool evaluate(const ManagedObject& object) const;

    struct Sql
    {
        QString where;         // a boolean SQL expression over the entity's table columns
        QVariantList bindings; // values for the ?NNN placeholders, in order
    };
    // The SQL form for the entity's table; fails as validate(). Keys become quoted column names,
    // every value a bound parameter.
    StoreResult<Sql> toSql(const EntityDescription& entity) const;

    static QString operatorText(Operator op);

private:
    friend class PredicateParser;

    Kind m_kind = Kind::True;
    QString m_error;
    QList<PredicatePtr> m_subpredicates;
    Expression m_left;
    Expression m_right;
    Operator m_op = Operator::Equal;
    int m_options = 0;
};
