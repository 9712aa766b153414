#pragma once

#include "kit/QYMenuButton.h"

// A button of the filter bar. It opens its menu as the window's other menu buttons do; its title
// carries the down-pointing triangle itself, and its state says whether a filter is chosen.
class QYFilterButton : public QYMenuButton
{
    Q_OBJECT
public:
    using QYMenuButton::QYMenuButton;

protected:
    // No menu arrow from the style beside the title's own.
    void initStyleOption(QStyleOptionButton* option) const override;
    // The state follows the chosen item, never a click.
    void nextCheckState() override {}
};
