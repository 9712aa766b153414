/*
 * Serves a tree of nodes to Qt's views through indexes whose internal pointer is the parent node,
 * not the node itself. nodeAt() turns an index into its node by taking the row from that parent's
 * children, or from m_roots when the pointer is null, and the other lookups build on it. The
 * pointers are raw, so they hold only while m_roots keeps the tree alive, and a new tree may come
 * in only inside a model reset. m_shownBadges is keyed by the same raw pointers and is rebuilt
 * together with the roots.
 */
#include "window/SourceTreeModel.h"

#include "kit/NamedImage.h"

#include <QFont>

#include <functional>

bool SourceTreeModel::setRoots(QList<QYTreeObjectPtr> roots, bool force)
{
    // An equal tree is dropped and the nodes already shown stay in use. That avoids a reset, which
    // would cost the views their selection and expanded rows.
    if (!force && QYTreeObject::listsEqual(m_roots, roots))
        return false;
    beginResetModel();
    m_roots = std::move(roots);
    // The old keys point to nodes that may be gone, and a new node could reuse such an address, so
    // the hash is emptied before it is filled again.
    m_shownBadges.clear();
    noteShownBadges(m_roots);
    endResetModel();
    return true;
}

void SourceTreeModel::badgesChanged()
{
    // Badges live in the nodes and take no room of a row's: only the rows whose badge changed are
    // drawn again (during an import a few of them), none laid out again.
    const std::function<void(const QModelIndex&)> rowsUnder = [&](const QModelIndex& parent) {
        const int rows = rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex at = index(row, 0, parent);
            const QYTreeObjectPtr node = nodeAt(at);
            const QString badge = node->badge();
            const auto shown = m_shownBadges.find(node.get());
            // A node with no noted badge counts as changed. The new text is noted before the
            // signal, so a second call without a new count emits nothing.
            if (shown == m_shownBadges.end() || *shown != badge) {
                m_shownBadges.insert(node.get(), badge);
                emit dataChanged(at, at, {BadgeRole});
            }
            // Children are visited even when the parent's badge is unchanged, because each node's
            // badge is compared by itself.
            rowsUnder(at);
        }
    };
    rowsUnder({});
}

void SourceTreeModel::noteShownBadges(const QList<QYTreeObjectPtr>& nodes)
{
    for (const QYTreeObjectPtr& node : nodes) {
        m_shownBadges.insert(node.get(), node->badge());
        noteShownBadges(node->children());
    }
}

QYTreeObjectPtr SourceTreeModel::nodeAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const auto* parentNode = static_cast<const QYTreeObject*>(index.internalPointer());
    const QList<QYTreeObjectPtr>& siblings = parentNode ? parentNode->children() : m_roots;
    // value() gives a null pointer for a row past the end, so callers test the node rather than
    // the row.
    return siblings.value(index.row());
}

const QList<QYTreeObjectPtr>& SourceTreeModel::childrenOf(const QModelIndex& parent) const
{
    // The function returns a reference, so an index without a node needs a list that outlives the
    // call.
    static const QList<QYTreeObjectPtr> none;
    if (!parent.isValid())
        return m_roots;
    const QYTreeObjectPtr node = nodeAt(parent);
    return node ? node->children() : none;
}

QModelIndex SourceTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= childrenOf(parent).size())
        return {};
    // The internal pointer names the parent node (none for a root row).
    const QYTreeObjectPtr parentNode = nodeAt(parent);
    // The third child of the second root gets row 2 and a pointer to that root; the second root
    // itself gets row 1 and a null pointer.
    return createIndex(row, column, parentNode.get());
}

QModelIndex SourceTreeModel::indexOfNode(const QYTreeObject* node) const
{
    if (!node)
        return {};
    const QYTreeObjectPtr parentNode = node->parentNode();
    const QList<QYTreeObjectPtr>& siblings = parentNode ? parentNode->children() : m_roots;
    // A node does not know its row, so its siblings are searched by address. A node no longer
    // among them gives an invalid index.
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return createIndex(int(i), 0, parentNode.get());
    return {};
}

QModelIndex SourceTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // The child's pointer already is the parent node, so only that node's own row must be found.
    // For a root row it is null, and indexOfNode() answers with the invalid index that Qt expects
    // at the top level.
    return indexOfNode(static_cast<const QYTreeObject*>(child.internalPointer()));
}

QModelIndex SourceTreeModel::indexOfUid(const QString& uid) const
{
    const QYTreeObjectPtr node = nodeForUID(m_roots, uid);
    return node ? indexOfNode(node.get()) : QModelIndex();
}

int SourceTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, which is Qt's convention for tree models.
    return parent.column() > 0 ? 0 : int(childrenOf(parent).size());
}

int SourceTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool SourceTreeModel::hasChildren(const QModelIndex& parent) const
{
    return !childrenOf(parent).isEmpty();
}

QVariant SourceTreeModel::data(const QModelIndex& index, int role) const
{
    const QYTreeObjectPtr node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return node->title();
    case Qt::ToolTipRole: return node->entityNotes().isEmpty() ? QVariant() : QVariant(node->entityNotes());
    case Qt::DecorationRole: {
        // A group's header row shows its title alone.
        if (node->isSourceGroup())
            return {};
        auto found = m_icons.constFind(node->image());
        // A null icon is stored as well, so a name without an image is looked up only once.
        if (found == m_icons.constEnd())
            found = m_icons.insert(node->image(), templateImage(node->image()));
        return found->isNull() ? QVariant() : QVariant(*found);
    }
    case Qt::FontRole:
        if (node->isSourceGroup()) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case UidRole: return node->uid();
    case BadgeRole: return node->badge();
    case DimmedRole: return node->isDimmed();
    case ImageNameRole: return node->image();
    default: return {};
    }
}

Qt::ItemFlags SourceTreeModel::flags(const QModelIndex& index) const
{
    const QYTreeObjectPtr node = nodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    if (node->isSourceGroup())
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->editable() == true)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SourceTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QYTreeObjectPtr node = nodeAt(index);
    // The same test as in flags(), repeated because setData() can be called without an editor.
    if (role != Qt::EditRole || !node || node->editable() != true)
        return false;
    const QString title = value.toString().trimmed();
    // A blank title is refused and the old one stays; "  Tax " is stored as "Tax".
    if (title.isEmpty())
        return false;
    node->setTitle(title);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}
