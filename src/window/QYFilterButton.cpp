#include "window/QYFilterButton.h"

#include <QStyleOptionButton>

void QYFilterButton::initStyleOption(QStyleOptionButton* option) const
{
    QYMenuButton::initStyleOption(option);
    option->features &= ~QStyleOptionButton::HasMenu;
}
