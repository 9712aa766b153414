/*
 * Binds a predicate tree to one entity, then answers it in two ways: by testing a record in
 * memory, or by writing an SQL condition with positional bindings. Binding does the checking: it
 * resolves keys to attributes, converts constants to their stored form and folds texts ahead of
 * time, so the two later steps report no errors and rely on what it established. An invalid value
 * in a bound comparison stands for nil. Bound nodes keep pointers to the entity's attributes,
 * which must outlive them. A change to an operator's meaning has to be made in both the record
 * test and the SQL.
 */
#include "store/BoundPredicate.h"

#include "store/FlagKeys.h"
#include "store/StorageValue.h"
#include "store/TextFolding.h"

namespace {

using Op = Predicate::Operator;
using Kind = Predicate::Kind;
using Type = AttributeDescription::Type;

// The one combination for which binding prepares UTF-8 folded bytes and foldedMatch applies.
constexpr int kBothFolds = Predicate::CaseInsensitive | Predicate::DiacriticInsensitive;

// Always returns false, so a binding step can fill in the error and fail in a single return
// statement.
bool refuse(StoreError& error, StoreError::Code code, const QString& text)
{
    error = StoreError::make(code, text);
    return false;
}

bool malformed(StoreError& error, const QString& text)
{
    return refuse(error, StoreError::Code::InvalidPredicate, text);
}

bool isTextOperator(Op op)
{
    return op == Op::BeginsWith || op == Op::EndsWith || op == Op::Contains || op == Op::Like;
}

// Like is the fallback, so callers pass text operators only. The resulting number is also written
// into the SQL by appendSql.
textfolding::Match textMatch(Op op)
{
    switch (op) {
    case Op::BeginsWith: return textfolding::Match::BeginsWith;
    case Op::EndsWith: return textfolding::Match::EndsWith;
    case Op::Contains: return textfolding::Match::Contains;
    default: return textfolding::Match::Like;
    }
}

// The key is taken by value because the optional prefix is cut off: "self.tags" is looked up as
// "tags". A null result means the entity has no such list key.
const EntityDescription::FlagKeyList* listKeyNamed(const EntityDescription& entity, QString key)
{
    if (key.startsWith(QLatin1String("SELF."), Qt::CaseInsensitive))
        key = key.mid(5);
    return entity.flagKeyList(key);
}

// `value IN key` and `key.@count <op> number` over a list key of the entity; nullopt when the
// comparison names no list key.
std::optional<bool> bindListKey(const Predicate& p, const EntityDescription& entity, BoundPredicate& out,
                                StoreError& error)
{
    using Expr = Predicate::Expression::Kind;
    const Predicate::Expression& left = p.left();
    const Predicate::Expression& right = p.right();
    // The false returned here becomes an engaged optional, meaning "a list key, but wrongly used".
    // That stops bindNode, whereas nullopt lets it go on to bind an ordinary comparison.
    const auto wrongUse = [&] {
        return refuse(error, StoreError::Code::WrongValueType,
                      QStringLiteral("a list key takes only \"value IN key\" and \"key.@count\": ") + p.format());
    };
    if (left.kind == Expr::Constant && right.kind == Expr::KeyPath) {
        const EntityDescription::FlagKeyList* list = listKeyNamed(entity, right.keyPath);
        if (!list)
            return std::nullopt;
        if (p.op() != Op::In || p.options())
            return wrongUse();
        // A nil on the left is accepted and leaves out.value invalid, which both the record test
        // and the SQL answer as false. Other values that are not text are refused.
        if (!AttributeDescription::isAbsent(left.constant) && left.constant.typeId() != QMetaType::QString)
            return wrongUse();
        out.list = BoundPredicate::ListTest::Member;
        out.attribute = &entity.attributeAt(list->attribute);
        out.op = Op::In;
        if (!AttributeDescription::isAbsent(left.constant))
            out.value = left.constant; // nil is never a member
        return true;
    }
    if (left.kind != Expr::KeyPath)
        return std::nullopt;
    static const QString countSuffix = QStringLiteral(".@count");
    // For "tags.@count" the suffix is cut off and "tags" is looked up. The suffix is matched with
    // case, unlike the "SELF." prefix.
    if (left.keyPath.endsWith(countSuffix)) {
        const EntityDescription::FlagKeyList* list = listKeyNamed(entity, left.keyPath.chopped(countSuffix.size()));
        if (!list)
            return std::nullopt;
        // This relies on the six plain comparisons coming first in the operator enum, ending with
        // GreaterOrEqual. The operator table in appendListKeySql is indexed by the same numbers.
        if (int(p.op()) > int(Op::GreaterOrEqual) || right.kind != Expr::Constant)
            return wrongUse();
        // A number, kept whole: a count never equals 1.5, so nothing is rounded to make it.
        static const AttributeDescription counter(QStringLiteral("@count"), Type::Number);
        const std::optional<QVariant> n = counter.coerce(right.constant);
        // A decimal 2 arrives as a qint64 and passes, while 1.5 stays a double and is refused. Nil
        // coerces to an invalid QVariant, so it fails the type test as well.
        if (!n || n->typeId() != QMetaType::LongLong)
            return wrongUse();
        out.list = BoundPredicate::ListTest::Count;
        out.attribute = &entity.attributeAt(list->attribute);
        out.op = p.op();
        out.value = *n;
        return true;
    }
    // A list key used in another way, as in tags == "x", is refused here; otherwise bindNode would
    // look the name up as an ordinary attribute.
    if (listKeyNamed(entity, left.keyPath))
        return wrongUse();
    return std::nullopt;
}

bool evaluateListKey(const BoundPredicate& b, const EvaluatedRecord& record)
{
    const QVariant stored = record.value(b.attribute->index());
    // An absent list is passed on as an empty byte array, so the flagkeys functions need no
    // separate notion of absence.
    const QByteArray json = AttributeDescription::isAbsent(stored) ? QByteArray() : stored.toByteArray();
    if (b.list == BoundPredicate::ListTest::Member)
        return b.value.isValid() && flagkeys::contains(json, b.value.toString());
    const qint64 n = flagkeys::count(json);
    const qint64 m = b.value.toLongLong();
    switch (b.op) {
    case Op::Equal: return n == m;
    case Op::NotEqual: return n != m;
    case Op::Less: return n < m;
    case Op::LessOrEqual: return n <= m;
    case Op::Greater: return n > m;
    case Op::GreaterOrEqual: return n >= m;
    default: return false;
    }
}

void appendListKeySql(const BoundPredicate& b, QString& sql, QVariantList& bindings)
{
    const QString raw = storagevalue::quotedIdentifier(b.attribute->name());
    if (b.list == BoundPredicate::ListTest::Member) {
        // A nil member is written as a constant false with no placeholder, so nothing may be bound
        // for it.
        if (!b.value.isValid()) {
            sql += QStringLiteral("0");
            return;
        }
        sql += QStringLiteral("zq_flag_member(%1, ?)").arg(raw);
        bindings.append(b.value.toString());
        return;
    }
    // The order has to follow Predicate::Operator, and bindListKey keeps the index within these
    // six. A condition tags.@count >= 2 becomes (zq_flag_count(column) >= ?) with 2 bound. The zq_
    // functions are not built into SQLite and must be registered on the connection that runs the
    // statement.
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    sql += QStringLiteral("(zq_flag_count(%1) %2 ?)").arg(raw, QLatin1String(ops[int(b.op)]));
    bindings.append(b.value.toLongLong());
}

// `depth`: the AND, OR and NOT levels above `p`.
bool bindNode(const Predicate& p, const EntityDescription& entity, BoundPredicate& out, int depth, StoreError& error)
{
    out.kind = p.kind();
    switch (p.kind()) {
    case Kind::Invalid: return malformed(error, p.errorString());
    case Kind::True:
    case Kind::False: return true;
    case Kind::And:
    case Kind::Or:
    // The root is at depth 0, so a limit of 3 would admit connectives at depths 0, 1 and 2 and
    // refuse one at 3. Comparisons and constants at the bottom add no level.
    case Kind::Not:
        // A tree made in code is held to the parser's limit too, so SQLite never refuses it alone.
        if (depth >= Predicate::MaxNesting)
            return malformed(error,
                             QStringLiteral("conditions nested more than %1 levels deep").arg(Predicate::MaxNesting));
        // evaluate and appendSql take the first subpredicate of a NOT without looking, so this
        // check is what guarantees there is one.
        if (p.kind() == Kind::Not && p.subpredicates().size() != 1)
            return malformed(error, QStringLiteral("NOT takes one condition"));
        for (const PredicatePtr& sub : p.subpredicates()) {
            if (!sub)
                return malformed(error, QStringLiteral("missing subpredicate"));
            BoundPredicate b;
            if (!bindNode(*sub, entity, b, depth + 1, error))
                return false;
            out.subpredicates.append(std::move(b));
        }
        return true;
    case Kind::Comparison: break;
    }

    // List keys are tried first because "value IN key" has its constant on the left, which the
    // checks below would refuse.
    if (const std::optional<bool> listKey = bindListKey(p, entity, out, error))
        return *listKey;
    const Predicate::Expression& left = p.left();
    const Predicate::Expression& right = p.right();
    if (left.kind != Predicate::Expression::Kind::KeyPath)
        return malformed(error, QStringLiteral("a comparison needs a key on one side: ") + p.format());
    if (right.kind != Predicate::Expression::Kind::Constant)
        return malformed(error, QStringLiteral("comparing two keys is not supported: ") + p.format());
    QString key = left.keyPath;
    if (key.startsWith(QLatin1String("SELF."), Qt::CaseInsensitive))
        key = key.mid(5);
    const AttributeDescription* attribute = entity.attribute(key);
    if (!attribute)
        return refuse(error, StoreError::Code::UnknownKey,
                      QStringLiteral("keypath %1 not found in entity %2").arg(left.keyPath, entity.name()));
    out.attribute = attribute;
    out.op = p.op();
    const bool isText = attribute->type() == Type::String;
    // Fold options on an attribute that is not text are dropped without an error. A nonzero fold
    // therefore implies a text attribute, and later code tests fold alone.
    out.fold = isText ? (p.options() & (Predicate::CaseInsensitive | Predicate::DiacriticInsensitive)) : 0;
    const QVariant& constant = right.constant;

    auto typeError = [&](const QVariant& v) {
        return refuse(error, StoreError::Code::WrongValueType,
                      QStringLiteral("the value %1 does not fit the %2 attribute %3")
                          .arg(v.isValid() ? QString::fromLatin1(v.typeName()) : QStringLiteral("nil"),
                               AttributeDescription::typeName(attribute->type()), key));
    };

    // An empty list, or one holding only nil, binds successfully and leaves no values, which later
    // matches nothing.
    if (out.op == Op::In) {
        if (constant.typeId() != QMetaType::QVariantList)
            return refuse(error, StoreError::Code::WrongValueType,
                          QStringLiteral("IN needs a list of values: ") + p.format());
        for (const QVariant& member : constant.toList()) {
            if (AttributeDescription::isAbsent(member))
                continue; // nil is never a member
            const auto coerced = attribute->coerce(member);
            if (!coerced)
                return typeError(member);
            out.values.append(*coerced);
            // foldedTexts is filled in step with values, because appendSql reads both by the same
            // index.
            if (out.fold)
                out.foldedTexts.append(textfolding::fold(coerced->toString(), out.fold));
        }
        return true;
    }
    if (isTextOperator(out.op)) {
        if (!isText)
            return refuse(error, StoreError::Code::WrongValueType,
                          Predicate::operatorText(out.op) + QStringLiteral(" needs a text attribute: ") + key);
        if (AttributeDescription::isAbsent(constant))
            return true; // never matches
        // Text operators do not coerce the constant: it has to be text already.
        if (constant.typeId() != QMetaType::QString)
            return typeError(constant);
        // The original text is kept beside the folded one, since textfolding::matches and zq_match
        // are given unfolded texts together with the fold options. The folded forms serve
        // foldedMatch.
        out.value = constant;
        out.foldedText = textfolding::fold(constant.toString(), out.fold);
        if (out.fold == kBothFolds)
            out.foldedUtf8 = out.foldedText.toUtf8();
        return true;
    }
    // A nil constant coerces to an invalid value and is accepted, which turns Equal and NotEqual
    // into tests for absence.
    const auto coerced = attribute->coerce(constant);
    if (!coerced)
        return typeError(constant);
    out.value = *coerced;
    if (out.fold && out.value.isValid())
        out.foldedText = textfolding::fold(out.value.toString(), out.fold);
    // For a nil constant these bytes are merely empty, so value.isValid() has to be asked to tell
    // nil from an empty text.
    if (out.fold == kBothFolds)
        out.foldedUtf8 = out.foldedText.toUtf8();
    return true;
}

// Both sides have to be present, which evaluate checks before each call. Only the record's text is
// folded here, as the constant was folded when it was bound.
int compareFolded(const BoundPredicate& b, const QVariant& v)
{
    if (b.fold)
        return storagevalue::textCompare(textfolding::fold(v.toString(), b.fold), b.foldedText);
    return storagevalue::compare(*b.attribute, v, b.value);
}

// With a fold the column is wrapped in zq_fold, so what is bound against it has to be the folded
// constant, as bindValue and the IN branch do.
QString column(const BoundPredicate& b)
{
    const QString c = storagevalue::quotedIdentifier(b.attribute->name());
    if (b.fold)
        return QStringLiteral("zq_fold(%1, %2)").arg(c).arg(b.fold);
    return c;
}

// A [cd] comparison of a text the record keeps folded, done on the folded forms; nullopt when the
// comparison or the record does not go that way. Answers as the comparison of the folded texts.
std::optional<bool> foldedMatch(const BoundPredicate& b, const EvaluatedRecord& record)
{
    if (b.fold != kBothFolds)
        return std::nullopt;
    // Equality, prefix, suffix and substring tests give the same answer on UTF-8 bytes as on the
    // texts. Ordering goes through storagevalue::textCompare instead, and IN has its own list of
    // folded texts, so both leave here.
    switch (b.op) {
    case Op::Equal:
    case Op::NotEqual:
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like: break;
    default: return std::nullopt;
    }
    const std::optional<EvaluatedRecord::FoldedText> folded = record.foldedText(b.attribute->index());
    if (!folded)
        return std::nullopt;
    // No scalar default is needed: fold is set only for text attributes, and their absentValue is
    // always absent.
    const bool absent = !folded->utf8;
    const bool nil = !b.value.isValid();
    // QString tells a null text from an empty one in startsWith and endsWith, a distinction
    // QByteArray does not make, so this case is answered on strings.
    if (!absent && !nil && folded->utf8->isEmpty()) {
        // An empty text answers as the folded texts do, where a null one starts with nothing.
        const QString text = folded->nullFold ? QString() : QStringLiteral("");
        switch (b.op) {
        case Op::Equal: return text == b.foldedText;
        case Op::NotEqual: return text != b.foldedText;
        case Op::BeginsWith: return text.startsWith(b.foldedText);
        case Op::EndsWith: return text.endsWith(b.foldedText);
        case Op::Contains: return text.contains(b.foldedText);
        default: return textfolding::matches(textfolding::Match::Like, text, b.foldedText, 0);
        }
    }
    // For an absent text the reference is bound to the constant's bytes merely to have a target;
    // each branch below tests absent before using it.
    const QByteArray& value = absent ? b.foldedUtf8 : *folded->utf8;
    switch (b.op) {
    case Op::Equal:
    case Op::NotEqual: {
        // Absent equals nil and nothing else, so Equal holds only when both sides are missing.
        const bool equal = (absent || nil) ? absent && nil : value == b.foldedUtf8;
        return b.op == Op::Equal ? equal : !equal;
    }
    case Op::BeginsWith: return !absent && !nil && value.startsWith(b.foldedUtf8);
    case Op::EndsWith: return !absent && !nil && value.endsWith(b.foldedUtf8);
    case Op::Contains: return !absent && !nil && value.contains(b.foldedUtf8);
    // Only Like gets here, since the first switch let no other operator through. The fold argument
    // is 0 because both texts are folded already.
    default:
        return !absent && !nil
               && textfolding::matches(textfolding::Match::Like, QString::fromUtf8(value),
                                       QString::fromUtf8(b.foldedUtf8), 0);
    }
}

// The values of a record as its entity lists them.
class ValuesRecord final : public EvaluatedRecord
{
public:
    explicit ValuesRecord(const QVector<QVariant>& values) : m_values(values) {}
    // QVector::value gives an invalid QVariant for an index out of range, so a list that is too
    // short reads as absent values.
    QVariant value(int index) const override { return m_values.value(index); }

private:
    // Held by reference without a copy, so the list has to outlive this adapter.
    const QVector<QVariant>& m_values;
};

} // namespace

// By default a record offers no folded texts, which sends evaluate to the ordinary comparison. An
// override has to describe the same text as value() for that index.
std::optional<EvaluatedRecord::FoldedText> EvaluatedRecord::foldedText(int) const
{
    return std::nullopt;
}

StoreResult<BoundPredicate> BoundPredicate::bind(const Predicate& predicate, const EntityDescription& entity)
{
    BoundPredicate b;
    StoreError error;
    // Binding stops at the first error, and the partly filled tree is then discarded.
    if (!bindNode(predicate, entity, b, 0, error))
        return Failure{std::move(error)};
    return b;
}

bool BoundPredicate::evaluate(const QVector<QVariant>& values) const
{
    // The temporary adapter lives until the inner call returns, which is as long as its reference
    // is used.
    return evaluate(ValuesRecord(values));
}

bool BoundPredicate::evaluate(const EvaluatedRecord& record) const
{
    switch (kind) {
    case Kind::Invalid:
    case Kind::False: return false;
    case Kind::True: return true;
    // Evaluation stops at the first false member. An empty AND is true and an empty OR false, as
    // appendSql writes them.
    case Kind::And:
        for (const BoundPredicate& sub : subpredicates)
            if (!sub.evaluate(record))
                return false;
        return true;
    case Kind::Or:
        for (const BoundPredicate& sub : subpredicates)
            if (sub.evaluate(record))
                return true;
        return false;
    case Kind::Not: return !subpredicates.first().evaluate(record);
    case Kind::Comparison: break;
    }
    // This has to come before the plain comparisons: a list node's attribute holds the whole list,
    // not a single value to compare.
    if (list != ListTest::None)
        return evaluateListKey(*this, record);
    if (const std::optional<bool> folded = foldedMatch(*this, record))
        return *folded;

    QVariant v = record.value(attribute->index());
    // An unset Int64 scalar is compared as 0, so n < 5 holds for it. An unset attribute that is
    // not scalar stays absent and fails that test.
    if (AttributeDescription::isAbsent(v))
        v = attribute->absentValue();
    const bool absent = AttributeDescription::isAbsent(v);
    const bool nil = !value.isValid();

    switch (op) {
    case Op::Equal:
        if (absent || nil)
            return absent && nil;
        return compareFolded(*this, v) == 0;
    case Op::NotEqual:
        // True when exactly one side is missing: an absent value differs from 5, but not from nil.
        if (absent || nil)
            return absent != nil;
        return compareFolded(*this, v) != 0;
    // Ordering against a missing side is false, not unknown, so a NOT around it is true.
    case Op::Less: return !absent && !nil && compareFolded(*this, v) < 0;
    case Op::LessOrEqual: return !absent && !nil && compareFolded(*this, v) <= 0;
    case Op::Greater: return !absent && !nil && compareFolded(*this, v) > 0;
    case Op::GreaterOrEqual: return !absent && !nil && compareFolded(*this, v) >= 0;
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like:
        if (absent || nil)
            return false;
        return textfolding::matches(textMatch(op), v.toString(), value.toString(), fold);
    case Op::In:
        if (absent)
            return false;
        if (fold) {
            // The record's text is folded once and then looked up among the members folded at
            // binding.
            const QString folded = textfolding::fold(v.toString(), fold);
            return foldedTexts.contains(folded);
        }
        for (const QVariant& member : values)
            if (storagevalue::compare(*attribute, v, member) == 0)
                return true;
        return false;
    }
    return false;
}

// Placeholders are positional, so each "?" has to be added in the same order as its binding. Both
// arguments are appended to, which lets the caller put a statement before the condition.
void BoundPredicate::appendSql(QString& sql, QVariantList& bindings) const
{
    switch (kind) {
    case Kind::Invalid:
    case Kind::False: sql += QStringLiteral("0"); return;
    case Kind::True: sql += QStringLiteral("1"); return;
    case Kind::And:
    case Kind::Or: {
        // An empty pair of parentheses would not be valid SQL, so the neutral constant is written
        // instead.
        if (subpredicates.isEmpty()) {
            sql += kind == Kind::And ? QStringLiteral("1") : QStringLiteral("0");
            return;
        }
        sql += u'(';
        for (qsizetype i = 0; i < subpredicates.size(); ++i) {
            if (i > 0)
                sql += kind == Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
            subpredicates[i].appendSql(sql, bindings);
        }
        sql += u')';
        return;
    }
    case Kind::Not:
        // In SQLite NOT binds more loosely than IS, so (NOT c IS ?) negates the whole comparison
        // without inner parentheses.
        sql += QStringLiteral("(NOT ");
        subpredicates.first().appendSql(sql, bindings);
        sql += u')';
        return;
    case Kind::Comparison: break;
    }
    if (list != ListTest::None) {
        appendListKeySql(*this, sql, bindings);
        return;
    }

    const QString col = column(*this);
    // Null tests use the bare column, while comparisons use col, which may be wrapped in the fold
    // function.
    const QString raw = storagevalue::quotedIdentifier(attribute->name());
    const bool nil = !value.isValid();
    // Called right after a "?" is written, which keeps the bindings in step with the text.
    auto bindValue = [&]() {
        bindings.append(fold ? QVariant(foldedText) : storagevalue::toStorage(*attribute, value));
    };
    auto ordered = [&](const char* sqlOp) {
        if (nil) {
            sql += QStringLiteral("0");
            return;
        }
        // A comparison with NULL yields NULL in SQL, and NOT leaves it NULL, so a row without a
        // value would be lost even under NOT. The IS NOT NULL test makes the result 0, which NOT
        // turns into 1.
        sql += QStringLiteral("(%1 IS NOT NULL AND %2 %3 ?)").arg(raw, col, QLatin1String(sqlOp));
        bindValue();
    };

    switch (op) {
    case Op::Equal:
        if (nil) {
            sql += raw + QStringLiteral(" IS NULL");
        } else {
            // IS yields 0 for a NULL column where "=" would yield NULL, so this too can be
            // negated.
            sql += col + QStringLiteral(" IS ?");
            bindValue();
        }
        return;
    case Op::NotEqual:
        if (nil) {
            sql += raw + QStringLiteral(" IS NOT NULL");
        } else {
            // IS NOT also matches rows whose column is NULL, in line with NotEqual in evaluate.
            sql += col + QStringLiteral(" IS NOT ?");
            bindValue();
        }
        return;
    case Op::Less: ordered("<"); return;
    case Op::LessOrEqual: ordered("<="); return;
    case Op::Greater: ordered(">"); return;
    case Op::GreaterOrEqual: ordered(">="); return;
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like:
        if (nil) {
            sql += QStringLiteral("0");
            return;
        }
        // The match kind and fold options are written as numbers and only the text is bound,
        // unfolded, in the same argument order as textfolding::matches.
        sql += QStringLiteral("zq_match(%1, ?, %2, %3)").arg(raw).arg(int(textMatch(op))).arg(fold);
        bindings.append(value.toString());
        return;
    case Op::In: {
        if (values.isEmpty()) {
            sql += QStringLiteral("0");
            return;
        }
        // Two members give (c IS NOT NULL AND c IN (?, ?)). The null test keeps the result at 0
        // for an empty column, as with the ordered comparisons.
        sql += QStringLiteral("(%1 IS NOT NULL AND %2 IN (").arg(raw, col);
        for (qsizetype i = 0; i < values.size(); ++i) {
            sql += i ? QStringLiteral(", ?") : QStringLiteral("?");
            bindings.append(fold ? QVariant(foldedTexts[i]) : storagevalue::toStorage(*attribute, values[i]));
        }
        sql += QStringLiteral("))");
        return;
    }
    }
}
