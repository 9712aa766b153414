/*
 * Walks widget trees through one shared child list, subviews(), so searching, printing and
 * emptying agree on what a child is. A dynamic property on the widget itself records that someone
 * else owns it. removeAllSubviews() reads that mark to choose between detaching and deleting.
 */
#include "kit/ViewTree.h"

#include <QGraphicsOpacityEffect>

QList<QWidget*> subviews(const QWidget* view)
{
    QList<QWidget*> widgets;
    for (QObject* child : view->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            widgets.append(widget);
    return widgets;
}

namespace {

constexpr const char* kHeldProperty = "papyrant.heldElsewhere";

} // namespace

void setHeldElsewhere(QWidget* view, bool held)
{
    // Setting an invalid QVariant removes a dynamic property, so an unmarked widget carries none
    // and reads back as false.
    view->setProperty(kHeldProperty, held ? QVariant(true) : QVariant());
}

bool isHeldElsewhere(const QWidget* view)
{
    return view->property(kHeldProperty).toBool();
}

void removeAllSubviews(QWidget* view)
{
    QList<QWidget*> children = subviews(view);
    while (!children.isEmpty()) {
        QWidget* last = children.takeLast();
        if (isHeldElsewhere(last)) {
            // Hidden explicitly before it loses its parent, since a widget without a parent is a
            // window of its own.
            last->hide();
            last->setParent(nullptr);
        } else {
            delete last;
        }
    }
}

QWidget* findSubViewByClassName(QWidget* view, const QString& className)
{
    // The meta-object names the nearest class with Q_OBJECT; a subclass without the macro is found
    // under its base's name.
    if (QLatin1String(view->metaObject()->className()) == className)
        return view;
    for (QWidget* child : subviews(view))
        if (QWidget* found = findSubViewByClassName(child, className))
            return found;
    return nullptr;
}

bool isFirstResponder(const QWidget* view)
{
    return view->window()->focusWidget() == view;
}

QString showSubviews(const QWidget* view, const QString& prefix)
{
    QString text = prefix + QLatin1String(view->metaObject()->className()) + QLatin1Char('\n');
    for (const QWidget* child : subviews(view))
        text += showSubviews(child, prefix + QLatin1Char('\t'));
    return text;
}

namespace {

bool isTransparent(const QWidget* view)
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    return effect && effect->isEnabled() && effect->opacity() <= 0;
}

} // namespace

void dumpView(const QWidget* view, int indent, QString& into)
{
    // isHidden() is the widget's own state, so a shown child of a hidden parent still gets dashes.
    // At indent 2 a visible widget's line starts with "----[ 2]".
    const QString marker = view->isHidden() || isTransparent(view) ? QStringLiteral("**") : QStringLiteral("--");
    into += marker.repeated(indent);
    const QRect f = view->geometry();
    into += QStringLiteral("[%1] %2 {{%3, %4}, {%5, %6}}\n")
                .arg(indent, 2)
                .arg(QLatin1String(view->metaObject()->className()))
                .arg(f.x())
                .arg(f.y())
                .arg(f.width())
                .arg(f.height());
    for (const QWidget* child : subviews(view))
        dumpView(child, indent + 1, into);
}
