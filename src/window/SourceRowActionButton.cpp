/*
 * Keeps one tool button over the tree's viewport and moves it to the row under the pointer. Mouse
 * moves reach hover() through the event filter, which stores the row in m_row and has place() lay
 * the button out. A click reads the node back from m_row, so wherever the button is hidden the
 * index is cleared with it.
 */
#include "window/SourceRowActionButton.h"

#include "window/SourceTreeModel.h"

#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

SourceRowActionButton::SourceRowActionButton(QTreeView* tree, SourceTreeModel* model)
    : QObject(tree), m_tree(tree), m_model(model), m_button(new QToolButton(tree->viewport()))
{
    m_button->setText(QStringLiteral("⋯"));
    m_button->setToolTip(lc(QStringLiteral("Settings")));
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->hide();
    // Without tracking, the viewport would get move events only while a mouse button is held, and
    // hovering would show nothing.
    tree->viewport()->setMouseTracking(true);
    tree->viewport()->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, [this] {
        const QYTreeObjectPtr node = m_model->nodeAt(m_row);
        if (node)
            NotificationCenter::defaultCenter().post(
                NOTIFICATION_showPopover, node.get(),
                {{QStringLiteral("sender"), QVariant::fromValue<QObject*>(m_button)}});
    });
    // The user's scrolling moves the rows away from the button (a rebuilt tree that restores its
    // position does not); the list's scroll view closes a popover shown beside it once the
    // scrolling settles.
    connect(tree->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        m_row = QModelIndex();
        m_button->hide();
    });
    // A reset invalidates the stored index, so the button must go too or it would float over a row
    // it no longer stands for.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_row = QModelIndex();
        m_button->hide();
    });
}

bool SourceRowActionButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()) {
        // A Leave with the pointer over the button keeps the row, since the click still needs it.
        if (event->type() == QEvent::MouseMove)
            hover(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave && !m_button->underMouse()) {
            m_row = QModelIndex();
            m_button->hide();
        }
    }
    return QObject::eventFilter(watched, event);
}

void SourceRowActionButton::hover(const QPoint& at)
{
    const QModelIndex index = m_tree->indexAt(at);
    const QYTreeObjectPtr node = m_model->nodeAt(index);
    if (!node || !node->hasSettingsViewController() || node->entityUid().isEmpty()) {
        m_row = QModelIndex();
        m_button->hide();
        return;
    }
    m_row = index;
    place();
}

void SourceRowActionButton::place()
{
    const QRect rect = m_tree->visualRect(m_row);
    // For a row 24 high in a viewport 200 wide the side is 22, with x at 174 and y one below the
    // row's top. A row 14 high still gets the minimum of 16, starting one above its top.
    const int side = std::max(16, rect.height() - 2);
    m_button->setGeometry(m_tree->viewport()->width() - side - 4, rect.top() + (rect.height() - side) / 2, side, side);
    m_button->show();
    m_button->raise();
}
