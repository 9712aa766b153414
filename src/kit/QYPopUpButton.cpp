/*
 * Converts "---" items to separators just before the list opens.
 */
#include "kit/QYPopUpButton.h"

QYPopUpButton::QYPopUpButton(QWidget* parent) : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void QYPopUpButton::showPopup()
{
    menuNeedsUpdate();
    QComboBox::showPopup();
}

void QYPopUpButton::menuNeedsUpdate()
{
    for (int i = 0; i < count(); ++i) {
        if (itemText(i) != QLatin1String("---"))
            continue;
        const bool wasCurrent = currentIndex() == i;
        // Removing and inserting at the same index keeps the count and the later indexes, so the
        // loop stays valid.
        removeItem(i);
        insertSeparator(i);
        // Otherwise a neighbouring item would stay selected in its place.
        if (wasCurrent)
            setCurrentIndex(-1);
    }
}
