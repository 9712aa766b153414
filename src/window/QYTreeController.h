#pragma once

#include "window/QYTreeObject.h"

#include <QObject>
#include <QSet>
#include <QString>

class QTreeView;
class SourceTreeModel;
class QModelIndex;

// The source list's selection and expansion: kept across rebuilds of the tree and across starts
// (in the user defaults "QYOutlineSelection" and "QYOutlineExpansionArray"), restored whenever a
// new tree arrives, and a uid asked for (a new record, a node to open) selected as soon as a tree
// has it.
class QYTreeController : public QObject
{
    Q_OBJECT
public:
    QYTreeController(QTreeView* view, SourceTreeModel* model, QObject* parent = nullptr);
    ~QYTreeController() override;

    // After the model took a tree: expands the stored groups and selects the node asked for, or
    // the one shown before (the stored selection at the first tree).
    void contentChanged();

    // Selects the node now; false when the tree has no selectable node of that uid.
    bool selectNodeByUID(const QString& uid);
    // The uid to select when a tree has it; cleared once it was found.
    void setNextUIDToBeSelected(const QString& uid) { m_nextUID = uid; }
    const QString& nextUIDToBeSelected() const { return m_nextUID; }
    // Starts editing the title of the node the next tree selects.
    void setNextActivateEditing(bool on) { m_nextActivateEditing = on; }
    // Starts editing the title at a row of the list (as the tree shows it); false without one.
    bool becomeFirstResponderAtRow(int row);

    const QSet<QString>& expandedItemsUID() const { return m_expanded; }
    // The node whose documents are shown.
    QString selectedUID() const { return m_selectedUID; }
    QYTreeObjectPtr selectedNode() const;

    static QStringList defaultExpansion();

signals:
    // A node was selected, by the user or by a restore.
    void nodeSelected(const QString& uid);

private:
    void selectionChanged(const QModelIndex& current);
    void expansionChanged(const QModelIndex& index, bool expanded);
    void storeExpansion();
    void startEditing(const QModelIndex& index);

    QTreeView* m_view;
    SourceTreeModel* m_model;
    QSet<QString> m_expanded;
    QString m_nextUID;
    QString m_selectedUID;
    bool m_nextActivateEditing = false;
    bool m_restoring = false;
    int m_openObserver = 0;
};
