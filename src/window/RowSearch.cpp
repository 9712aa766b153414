#include "window/RowSearch.h"

#include "foundation/MuraLogger.h"

#include <array>

namespace {

// A row as the store's evaluator reads it.
class RowRecord final : public EvaluatedRecord
{
public:
    explicit RowRecord(const DocumentRow& row) : m_row(row) {}

    QVariant value(int index) const override
    {
        const int key = index < attributes().size() ? attributes()[index].key : -1;
        return key >= 0 ? m_row.value(DocumentRow::Key(key)) : QVariant();
    }

    std::optional<FoldedText> foldedText(int index) const override
    {
        const int text = index < attributes().size() ? attributes()[index].text : -1;
        if (text < 0)
            return std::nullopt;
        bool nullFold = false;
        const std::optional<QByteArrayView> folded = m_row.folded(DocumentRow::SearchText(text), &nullFold);
        if (!folded)
            return FoldedText{nullptr, false};
        // A view of the row's buffer, for as long as this record lives.
        m_texts[text] = QByteArray::fromRawData(folded->data(), folded->size());
        return FoldedText{&m_texts[text], nullFold};
    }

private:
    struct Attribute
    {
        int key = -1;  // the DocumentRow::Key of each attribute of the row's entity, or -1
        int text = -1; // its search text, or -1
    };
    static const QVector<Attribute>& attributes()
    {
        static const QVector<Attribute> list = [] {
            QVector<Attribute> a;
            for (const AttributeDescription& attribute : DocumentRow::entity().attributes())
                a.append({DocumentRow::keyOf(attribute.name()), DocumentRow::searchTextOf(attribute.name())});
            return a;
        }();
        return list;
    }

    const DocumentRow& m_row;
    mutable std::array<QByteArray, DocumentRow::SearchTextCount> m_texts;
};

} // namespace

RowSearch::RowSearch(PredicatePtr predicate)
{
    if (!predicate)
        return;
    m_all = false;
    StoreResult<BoundPredicate> bound = BoundPredicate::bind(*predicate, DocumentRow::entity());
    if (bound)
        m_test = std::move(*bound);
    else
        MuraLogger::error(QStringLiteral("#search the search does not fit the rows: ") + bound.error().description);
}

bool RowSearch::matches(const DocumentRow& row) const
{
    return m_all || (m_test && m_test->evaluate(RowRecord(row)));
}

std::optional<QVector<int>> RowSearch::filter(const QVector<DocumentRow>& rows,
                                              const std::atomic<bool>& cancelled) const
{
    QVector<int> found;
    found.reserve(m_all ? rows.size() : rows.size() / 4);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A newer search makes this one pointless; looked at every few hundred rows.
        if ((i & 255) == 0 && cancelled)
            return std::nullopt;
        if (matches(rows[i]))
            found.append(int(i));
    }
    return found;
}
