/*
 * Walks an object tree from parent to child and calls awakeFromNib on the objects whose class is
 * listed in awakeOne. Objects of other classes are passed over, but their children are still
 * visited.
 */
#include "kit/NibLoading.h"

#include "kit/FlatButton.h"
#include "kit/LCToolbarItem.h"
#include "kit/QYButton.h"
#include "kit/QYMenu.h"
#include "kit/QYSplitView.h"
#include "kit/QYTableView.h"
#include "kit/QYView.h"
#include "kit/QYWindow.h"

#include <QPointer>

namespace {

void awakeOne(QObject* object)
{
    // The first cast that matches wins, and a kit class without a branch here is not woken.
    if (auto* window = qobject_cast<QYWindow*>(object))
        window->awakeFromNib();
    else if (auto* view = qobject_cast<QYView*>(object))
        view->awakeFromNib();
    else if (auto* table = qobject_cast<QYTableView*>(object))
        table->awakeFromNib();
    else if (auto* split = qobject_cast<QYSplitView*>(object))
        split->awakeFromNib();
    else if (auto* menu = qobject_cast<QYMenu*>(object))
        menu->awakeFromNib();
    else if (auto* flat = qobject_cast<FlatButton*>(object))
        flat->awakeFromNib();
    else if (auto* tint = qobject_cast<QYConfirmTintButton*>(object))
        tint->awakeFromNib();
    else if (auto* item = qobject_cast<LCToolbarItem*>(object))
        item->awakeFromNib();
}

} // namespace

void awakeFromNib(QObject* root)
{
    if (!root)
        return;
    awakeOne(root);
    // Collected first: waking one may add or remove others.
    QList<QPointer<QObject>> children;
    // The list is taken after `root` has woken, so children it added are included. A QPointer
    // turns null when a sibling's waking deletes its object.
    for (QObject* child : root->children())
        children.append(child);
    for (const auto& child : children)
        if (child)
            awakeFromNib(child);
}
