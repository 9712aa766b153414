#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// Searching, emptying and printing a tree of widgets. The children of a widget are its child
// widgets that are not windows of their own, in creation order.
QList<QWidget*> subviews(const QWidget* view);

// Takes every child out of `view`, the last first. A child that something else holds (a
// controller's view, the kept view of a container) only leaves and is hidden; every other child is
// deleted, as nothing holds it any more.
void removeAllSubviews(QWidget* view);
// Marks `view` as held by an owner other than its parent widget, or no longer.
void setHeldElsewhere(QWidget* view, bool held);
bool isHeldElsewhere(const QWidget* view);

// `view` when it is a T, else the nearest ancestor that is; nullptr at the top.
template <class T>
T* ancestorOrSelfWithClass(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* found = qobject_cast<T*>(w))
            return found;
    return nullptr;
}

// `view` when it is a T, else the first T of its subtree, depth first; nullptr when none is.
template <class T>
T* descendantOrSelfWithClass(QWidget* view)
{
    if (auto* found = qobject_cast<T*>(view))
        return found;
    for (QWidget* child : subviews(view))
        if (auto* found = descendantOrSelfWithClass<T>(child))
            return found;
    return nullptr;
}

// The first widget of the subtree, depth first, whose class is named `className`.
QWidget* findSubViewByClassName(QWidget* view, const QString& className);

// Whether `view` is the focus widget of its window.
bool isFirstResponder(const QWidget* view);

// One line "<prefix><class>" a widget, children indented by one tab more.
QString showSubviews(const QWidget* view, const QString& prefix);
// Appends "**" (hidden, or fully transparent) or "--" (visible) `indent` times, then
// "[<indent>] <class> <frame>" and a line break, and the same for each child one level deeper.
void dumpView(const QWidget* view, int indent, QString& into);
