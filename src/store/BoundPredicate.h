#pragma once

#include "store/EntityDescription.h"
#include "store/Predicate.h"
#include "store/StoreError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <optional>

// A record as the in-memory evaluation reads it: its values by attribute index and, where the
// record keeps them, texts already folded, so that [cd] comparisons over many records (the rows a
// list searches) fold each text once, not once per comparison.
class EvaluatedRecord
{
public:
    struct FoldedText
    {
        const QByteArray* utf8 = nullptr; // textfolding::foldedUtf8() of the text; nullptr: absent
        bool nullFold = false;            // the folding of the text is null, not just empty
    };
    // Absent: an invalid value.
    virtual QVariant value(int index) const = 0;
    // The folded form of a text attribute; nullopt when the record keeps none.
    virtual std::optional<FoldedText> foldedText(int index) const;

protected:
    ~EvaluatedRecord() = default;
};

// A predicate tied to one entity: keys resolved to attribute indexes and constants coerced to the
// attribute types. Both the SQL form and the in-memory evaluation are made from it.
struct BoundPredicate
{
    Predicate::Kind kind = Predicate::Kind::True;
    QList<BoundPredicate> subpredicates;
    const AttributeDescription* attribute = nullptr;
    Predicate::Operator op = Predicate::Operator::Equal;
    int fold = 0;            // folding flags, texts only
    QVariant value;          // coerced; invalid = nil (comparison operators)
    QVariantList values;     // IN: the coerced non-nil members
    QString foldedText;      // text operators and folded comparisons: the folded value
    QByteArray foldedUtf8;   // [cd] on a text: foldedText as UTF-8, for records that keep folded texts
    QStringList foldedTexts; // IN on texts with folding
    // A test of a list key (EntityDescription::FlagKeyList) of the binary `attribute`:
    // `value IN key` (Member) or `key.@count <op> value` (Count).
    enum class ListTest { None, Member, Count };
    ListTest list = ListTest::None;

    // Fails with InvalidPredicate for an invalid tree or one nested deeper than
    // Predicate::MaxNesting, UnknownKey for a key the entity lacks, and WrongValueType for a value
    // of the wrong type or an operator the attribute type does not take.
    [[nodiscard]] static StoreResult<BoundPredicate> bind(const Predicate& predicate, const EntityDescription& entity);

    bool evaluate(const QVector<QVariant>& values) const;
    bool evaluate(const EvaluatedRecord& record) const;
    // A boolean SQL expression that is never NULL; values are appended to `bindings` for its `?`s.
    void appendSql(QString& sql, QVariantList& bindings) const;
};
