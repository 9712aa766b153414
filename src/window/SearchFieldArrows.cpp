#include "window/SearchFieldArrows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

SearchFieldArrows* SearchFieldArrows::install(QObject* field, QAbstractItemView* list)
{
    auto* arrows = new SearchFieldArrows(field, list);
    field->installEventFilter(arrows);
    return arrows;
}

SearchFieldArrows::SearchFieldArrows(QObject* field, QAbstractItemView* list) : QObject(field), m_list(list)
{
}

bool SearchFieldArrows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && key->key() == Qt::Key_Up) {
            move(-1);
            return true;
        }
        if (plain && key->key() == Qt::Key_Down) {
            move(1);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SearchFieldArrows::move(int step)
{
    if (!m_list || !m_list->model() || !m_list->selectionModel())
        return;
    const int rows = m_list->model()->rowCount(m_list->rootIndex());
    if (rows == 0)
        return;
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    // Without a current row the first arrow takes the first (down) or the last (up) row.
    const int row = current.isValid() ? qBound(0, current.row() + step, rows - 1) : (step > 0 ? 0 : rows - 1);
    const QModelIndex target = m_list->model()->index(row, 0, m_list->rootIndex());
    m_list->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(target);
}
