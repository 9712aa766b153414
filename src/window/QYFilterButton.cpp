#include "window/QYFilterButton.h"

#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QMenu>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// What follows the title on the button: the menu's triangle.
QString titleEnd()
{
    return QStringLiteral(" ▾");
}

} // namespace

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
    setText(shown + titleEnd());
    updateTip();
    NotificationCenter::defaultCenter().post(NOTIFICATION_didChangeSearchString, this);
}

int QYFilterButton::frameWidth() const
{
    QStyleOptionButton option;
    QYMenuButton::initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this)
           + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
}

QSize QYFilterButton::sizeHint() const
{
    // A long chosen item (a contact's name) asks for no more than about 14 letters, so that the
    // others keep their titles when the bar is short of room.
    const QFontMetrics metrics = fontMetrics();
    const int title = std::min(metrics.horizontalAdvance(text()), metrics.averageCharWidth() * 14);
    return {title + frameWidth(), QYMenuButton::sizeHint().height()};
}

QSize QYFilterButton::minimumSizeHint() const
{
    const QString shortest = QStringLiteral("Xxx…") + titleEnd();
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(shortest) + frameWidth()),
            QYMenuButton::minimumSizeHint().height()};
}

QString QYFilterButton::fittedText(int width) const
{
    const QString whole = text();
    const QFontMetrics metrics = fontMetrics();
    const int room = width - frameWidth();
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    const bool triangle = whole.endsWith(titleEnd());
    const QString title = triangle ? whole.chopped(titleEnd().size()) : whole;
    const int triangleWidth = triangle ? metrics.horizontalAdvance(titleEnd()) : 0;
    return metrics.elidedText(title, Qt::ElideRight, std::max(0, room - triangleWidth))
           + (triangle ? titleEnd() : QString());
}

void QYFilterButton::initStyleOption(QStyleOptionButton* option) const
{
    QYMenuButton::initStyleOption(option);
    option->features &= ~QStyleOptionButton::HasMenu;
    option->text = fittedText(width());
}

void QYFilterButton::resizeEvent(QResizeEvent* event)
{
    QYMenuButton::resizeEvent(event);
    updateTip();
}

void QYFilterButton::updateTip()
{
    const QString whole = text();
    const QString shown = fittedText(width());
    setToolTip(shown == whole ? QString() : whole.endsWith(titleEnd()) ? whole.chopped(titleEnd().size()) : whole);
}
