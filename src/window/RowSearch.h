#pragma once

#include "store/BoundPredicate.h"
#include "window/DocumentRow.h"

#include <QVector>

#include <atomic>
#include <optional>

// A search predicate bound once to the rows (DocumentRow::entity()) and evaluated by the store's
// evaluator over each, on the texts the rows keep folded. The rows are the fetched ones of a node;
// the search picks among them without fetching again.
class RowSearch
{
public:
    explicit RowSearch(PredicatePtr predicate);

    bool matches(const DocumentRow& row) const;

    // The indexes of the matching rows, in their order; nothing when `cancelled` was set meanwhile.
    std::optional<QVector<int>> filter(const QVector<DocumentRow>& rows, const std::atomic<bool>& cancelled) const;

private:
    bool m_all = true;                    // no search: every row
    std::optional<BoundPredicate> m_test; // nullopt with !m_all: a search that binds to no row
};
