#include "window/RowSearch.h"

#include "foundation/MuraLogger.h"

namespace {

// A row as the store's evaluator reads it.
class RowRecord final : public EvaluatedRecord
{
public:
    explicit RowRecord(const DocumentRow& row) : m_row(row) {}

    QVariant value(int index) const override { return index < m_row.values.size() ? m_row.values[index] : QVariant(); }

    std::optional<FoldedText> foldedText(int index) const override
    {
        const int text = index < searchTexts().size() ? searchTexts()[index] : -1;
        if (text < 0)
            return std::nullopt;
        const bool present = m_row.hasText & (1u << text);
        return FoldedText{present ? &m_row.folded[text] : nullptr, bool(m_row.nullFold & (1u << text))};
    }

private:
    // The search text of each attribute of the row's entity, or -1.
    static const QVector<int>& searchTexts()
    {
        static const QVector<int> texts = [] {
            QVector<int> t;
            for (const AttributeDescription& attribute : DocumentRow::entity().attributes())
                t.append(DocumentRow::searchTextOf(attribute.name()));
            return t;
        }();
        return texts;
    }

    const DocumentRow& m_row;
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
