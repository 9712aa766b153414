#include "window/QYTreeController.h"

#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/UserDefaults.h"
#include "window/SourceTreeModel.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QTreeView>

namespace {

const QString kSelectionKey = QStringLiteral("QYOutlineSelection");
const QString kExpansionKey = QStringLiteral("QYOutlineExpansionArray");

} // namespace

QStringList QYTreeController::defaultExpansion()
{
    return {QStringLiteral("journal"), QStringLiteral("contacts"), QStringLiteral("categories"),
            QStringLiteral("tags")};
}

QYTreeController::QYTreeController(QTreeView* view, SourceTreeModel* model, QObject* parent)
    : QObject(parent), m_view(view), m_model(model)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString stored = defaults.stringForKey(kSelectionKey);
    m_nextUID = stored.isEmpty() ? QStringLiteral("all") : stored;
    const QVariant expansion = defaults.value(kExpansionKey);
    const QStringList uids = expansion.isValid() ? expansion.toStringList() : defaultExpansion();
    m_expanded = QSet<QString>(uids.begin(), uids.end());

    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { selectionChanged(current); });
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex& index) { expansionChanged(index, true); });
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex& index) { expansionChanged(index, false); });
    // A node to open arrives before the tree that has it (a reset of the recent imports).
    QPointer<QYTreeController> self(this);
    m_openObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldOpenTreeItem, nullptr, [self](const Notification& notification) {
            const QString uid = notification.value.toString();
            if (uid.isEmpty())
                return;
            const auto remember = [self, uid] {
                if (self)
                    self->m_nextUID = uid;
            };
            if (isMainThread())
                remember();
            else
                zqRunOnMainAsync(remember);
        });
}

QYTreeController::~QYTreeController()
{
    NotificationCenter::defaultCenter().removeObserver(m_openObserver);
}

void QYTreeController::expansionChanged(const QModelIndex& index, bool expanded)
{
    if (m_restoring)
        return;
    const QYTreeObjectPtr node = m_model->nodeAt(index);
    if (!node || node->uid().isEmpty())
        return;
    if (expanded)
        m_expanded.insert(node->uid());
    else
        m_expanded.remove(node->uid());
    storeExpansion();
}

void QYTreeController::storeExpansion()
{
    QStringList uids(m_expanded.begin(), m_expanded.end());
    uids.sort();
    UserDefaults::standard().setValue(kExpansionKey, uids);
    UserDefaults::standard().synchronize();
}

QYTreeObjectPtr QYTreeController::selectedNode() const
{
    return m_model->nodeAt(m_model->indexOfUid(m_selectedUID));
}

void QYTreeController::selectionChanged(const QModelIndex& current)
{
    const QYTreeObjectPtr node = m_model->nodeAt(current);
    if (!node || node->isSourceGroup())
        return;
    m_selectedUID = node->uid();
    // A restore keeps the stored selection as it was.
    if (!m_restoring) {
        UserDefaults::standard().setValue(kSelectionKey, m_selectedUID);
        UserDefaults::standard().synchronize();
    }
    emit nodeSelected(m_selectedUID);
}

bool QYTreeController::selectNodeByUID(const QString& uid)
{
    MuraLogger::debug(QStringLiteral("#tree selectNodeByUID %1").arg(uid));
    const QModelIndex index = m_model->indexOfUid(uid);
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsSelectable))
        return false;
    if (m_view->currentIndex() == index && m_selectedUID == uid) {
        // The same row of a rebuilt tree: the list keeps its query but learns the new node.
        emit nodeSelected(uid);
        return true;
    }
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

void QYTreeController::contentChanged()
{
    const int scroll = m_view->verticalScrollBar()->value();
    m_restoring = true;
    for (const QString& uid : QSet<QString>(m_expanded)) {
        const QModelIndex index = m_model->indexOfUid(uid);
        if (!index.isValid())
            continue;
        if (index.parent().isValid())
            m_view->expand(index.parent());
        m_view->expand(index);
    }
    const QString wanted = m_nextUID.isEmpty() ? m_selectedUID : m_nextUID;
    bool selected = false;
    if (!wanted.isEmpty()) {
        MuraLogger::debug(QStringLiteral("#tree nextUIDToBeSelected %1").arg(wanted));
        selected = selectNodeByUID(wanted);
        if (selected && wanted == m_nextUID) {
            m_nextUID.clear();
            if (m_nextActivateEditing) {
                m_nextActivateEditing = false;
                const QModelIndex index = m_model->indexOfUid(wanted);
                zqRunOnMainAsync(this, [this, index = QPersistentModelIndex(index)] { startEditing(index); });
            }
        }
    }
    // A tree without the shown node (its record went) shows all documents.
    if (!selected && (m_selectedUID.isEmpty() || !m_model->indexOfUid(m_selectedUID).isValid()))
        selectNodeByUID(QStringLiteral("all"));
    m_view->verticalScrollBar()->setValue(scroll);
    m_restoring = false;
}

void QYTreeController::startEditing(const QModelIndex& index)
{
    if (!index.isValid()) {
        MuraLogger::warning(QStringLiteral("#tree Treeview not found %1").arg(-1));
        return;
    }
    MuraLogger::debug(QStringLiteral("#tree nextActivateEditing %1").arg(m_model->nodeAt(index)->uid()));
    m_view->setCurrentIndex(index);
    m_view->edit(index);
}

bool QYTreeController::becomeFirstResponderAtRow(int row)
{
    MuraLogger::debug(QStringLiteral("#tree becomeFirstResponderAtRow %1").arg(row));
    QModelIndex index = m_model->index(0, 0);
    for (int i = 0; i < row && index.isValid(); ++i)
        index = m_view->indexBelow(index);
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEditable))
        return false;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->edit(index);
    return true;
}
