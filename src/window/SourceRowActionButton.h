#pragma once

#include <QObject>
#include <QPersistentModelIndex>

class QToolButton;
class QTreeView;
class SourceTreeModel;

// The action button of the source list: shown at the right edge of the row under the pointer
// when that row stands for a contact, category or tag; a click posts NOTIFICATION_showPopover
// with the row's node and the button as "sender".
class SourceRowActionButton : public QObject
{
    Q_OBJECT
public:
    SourceRowActionButton(QTreeView* tree, SourceTreeModel* model);

    QToolButton* button() const { return m_button; }
    // The row the button stands on; invalid while hidden.
    QModelIndex row() const { return m_row; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hover(const QPoint& at);
    void place();

    QTreeView* m_tree;
    SourceTreeModel* m_model;
    QToolButton* m_button;
    QPersistentModelIndex m_row;
};
