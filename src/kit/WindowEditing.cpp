#include "kit/WindowEditing.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPointer>
#include <QWidget>

namespace {

// The item view whose editor `widget` is (the editor or a widget inside it), or nullptr.
QAbstractItemView* editingView(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (view && view != widget)
            return view;
    }
    return nullptr;
}

void endItemViewEditing(QAbstractItemView* view)
{
    // The editor of the current cell; persistent editors and index widgets stay.
    const QModelIndex index = view->currentIndex();
    QWidget* editor = index.isValid() ? view->indexWidget(index) : nullptr;
    if (!editor || view->isPersistentEditorOpen(index))
        return;
    QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

} // namespace

void forceEndEditing(QWidget* widget)
{
    if (!widget)
        return;
    QWidget* window = widget->window();
    // The editor of an item view gives way to its view; any other widget comes back itself.
    QPointer<QWidget> responder = window->focusWidget();
    QPointer<QWidget> restore = responder;
    if (responder) {
        if (auto* view = editingView(responder)) {
            endItemViewEditing(view);
            restore = view;
        }
        if (responder)
            responder->clearFocus();
        if (restore)
            restore->setFocus(Qt::OtherFocusReason);
    }
    if (QWidget* focused = window->focusWidget())
        focused->clearFocus();
    for (auto* view : window->findChildren<QAbstractItemView*>())
        endItemViewEditing(view);
}
