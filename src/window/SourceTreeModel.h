#pragma once

#include "window/QYTreeObject.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

// The source list's rows over a tree of nodes. Group rows are headers that cannot be selected.
// The model holds the root nodes strongly, so the node a list shows stays alive across rebuilds.
class SourceTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int UidRole = Qt::UserRole + 1;
    static constexpr int BadgeRole = Qt::UserRole + 2;
    static constexpr int DimmedRole = Qt::UserRole + 3;
    // The name of the row's template image (DecorationRole holds the image).
    static constexpr int ImageNameRole = Qt::UserRole + 4;

    using QAbstractItemModel::QAbstractItemModel;

    const QList<QYTreeObjectPtr>& roots() const { return m_roots; }
    // Takes the new tree over unless it equals the shown one (badges aside) and `force` is off; true
    // when it was taken over.
    bool setRoots(QList<QYTreeObjectPtr> roots, bool force = false);
    // Repaints the rows whose badges changed since they were last shown (after a count).
    void badgesChanged();

    QYTreeObjectPtr nodeAt(const QModelIndex& index) const;
    QModelIndex indexOfUid(const QString& uid) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A title edited in place renames the node, which the main view controller passes on to the
    // record behind it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    const QList<QYTreeObjectPtr>& childrenOf(const QModelIndex& parent) const;
    QModelIndex indexOfNode(const QYTreeObject* node) const;

    void noteShownBadges(const QList<QYTreeObjectPtr>& nodes);

    QList<QYTreeObjectPtr> m_roots;
    QHash<const QYTreeObject*, QString> m_shownBadges; // of the nodes of m_roots, as last drawn
    mutable QHash<QString, QIcon> m_icons;             // by image name: looked up once, drawn on every paint
};
