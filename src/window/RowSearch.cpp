#include "window/RowSearch.h"

RowSearch::RowSearch(PredicatePtr predicate) : m_predicate(std::move(predicate))
{
    if (m_predicate)
        m_root = compile(*m_predicate);
}

RowSearch::Node RowSearch::compile(const Predicate& predicate)
{
    Node node;
    node.predicate = &predicate;
    if (predicate.kind() == Predicate::Kind::Comparison) {
        const QVariant& constant = predicate.right().constant;
        if (constant.typeId() == QMetaType::QString) {
            node.folded = foldedForSearch(constant.toString());
            node.hasFolded = true;
        }
    }
    for (const PredicatePtr& sub : predicate.subpredicates())
        node.children.append(compile(*sub));
    return node;
}

bool RowSearch::matches(const DocumentRow& row) const
{
    return !m_predicate || matches(m_root, row);
}

bool RowSearch::matches(const Node& node, const DocumentRow& row)
{
    switch (node.predicate->kind()) {
    case Predicate::Kind::True: return true;
    case Predicate::Kind::False:
    case Predicate::Kind::Invalid: return false;
    case Predicate::Kind::Comparison:
        return comparisonMatches(*node.predicate, row, node.hasFolded ? &node.folded : nullptr);
    case Predicate::Kind::Not: return !node.children.isEmpty() && !matches(node.children.first(), row);
    case Predicate::Kind::And:
        for (const Node& child : node.children)
            if (!matches(child, row))
                return false;
        return true;
    case Predicate::Kind::Or:
        for (const Node& child : node.children)
            if (matches(child, row))
                return true;
        return false;
    }
    return false;
}

std::optional<QVector<int>> RowSearch::filter(const QVector<DocumentRow>& rows,
                                              const std::atomic<bool>& cancelled) const
{
    QVector<int> found;
    found.reserve(m_predicate ? rows.size() / 4 : rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A newer search makes this one pointless; looked at every few hundred rows.
        if ((i & 255) == 0 && cancelled)
            return std::nullopt;
        if (matches(rows[i]))
            found.append(int(i));
    }
    return found;
}
