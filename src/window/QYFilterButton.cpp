#include "window/QYFilterButton.h"

#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QMenu>
#include <QStyleOptionButton>

void QYFilterButton::clearMenu()
{
    // The menu itself stays: a rebuild may come while it is open.
    if (QMenu* old = menu())
        old->clear();
    else
        setMenu(new QMenu(this));
}

void QYFilterButton::addItemWithTitle(const QString& title, const PredicatePtr& representedObject)
{
    if (title.isEmpty())
        return;
    if (!menu())
        clearMenu();
    QAction* item = menu()->addAction(representedObject ? title : lc(QStringLiteral("All")));
    // The "All" item carries the text the button shows for it.
    item->setData(representedObject ? QVariant::fromValue(representedObject) : QVariant(title));
    connect(item, &QAction::triggered, this, [this, item] { doSetValue(item); });
}

void QYFilterButton::addItemWithSeparator()
{
    if (!menu())
        clearMenu();
    menu()->addSeparator();
}

void QYFilterButton::doSetValue(QObject* sender)
{
    const auto* item = qobject_cast<QAction*>(sender);
    if (!item || item->isSeparator())
        return;
    const QVariant value = item->data();
    QString shown;
    if (value.typeId() == QMetaType::QString) {
        shown = value.toString();
        m_representedObject = nullptr;
    } else {
        shown = item->text();
        m_representedObject = value.value<PredicatePtr>();
    }
    if (menu())
        for (QAction* action : menu()->actions())
            action->setChecked(false);
    setChecked(bool(m_representedObject));
    // The new title asks the bar for a new layout of its row.
    setText(shown + QStringLiteral(" ▾"));
    NotificationCenter::defaultCenter().post(NOTIFICATION_didChangeSearchString, this);
}

void QYFilterButton::initStyleOption(QStyleOptionButton* option) const
{
    QYMenuButton::initStyleOption(option);
    option->features &= ~QStyleOptionButton::HasMenu;
}
