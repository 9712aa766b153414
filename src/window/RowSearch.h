#pragma once

#include "window/DocumentRow.h"

#include <QVector>

#include <atomic>
#include <optional>

// A search predicate made ready for many rows: the text of each comparison folded once. The rows
// are the fetched ones of a node; the search picks among them without fetching again.
class RowSearch
{
public:
    explicit RowSearch(PredicatePtr predicate);

    bool matches(const DocumentRow& row) const;

    // The indexes of the matching rows, in their order; nothing when `cancelled` was set meanwhile.
    std::optional<QVector<int>> filter(const QVector<DocumentRow>& rows, const std::atomic<bool>& cancelled) const;

private:
    struct Node
    {
        const Predicate* predicate = nullptr;
        QByteArray folded;
        bool hasFolded = false;
        QVector<Node> children;
    };
    static Node compile(const Predicate& predicate);
    static bool matches(const Node& node, const DocumentRow& row);

    PredicatePtr m_predicate;
    Node m_root;
};
