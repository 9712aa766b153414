#pragma once

#include "kit/QYMenuButton.h"
#include "store/Predicate.h"

class QAction;

// A button of the filter bar. It opens its menu as the window's other menu buttons do; its title
// carries the down-pointing triangle itself, and its state says whether a filter is chosen.
// Choosing an item posts NOTIFICATION_didChangeSearchString with the button as its object.
class QYFilterButton : public QYMenuButton
{
    Q_OBJECT
public:
    using QYMenuButton::QYMenuButton;

    // The predicate of the chosen item; none while "All" is chosen.
    PredicatePtr representedObject() const { return m_representedObject; }

    // Leaves the button with an empty menu.
    void clearMenu();
    // An item that chooses the predicate; without one, the "All" item that shows `title`, the
    // button's own name. An empty title adds nothing.
    void addItemWithTitle(const QString& title, const PredicatePtr& representedObject);
    void addItemWithSeparator();
    // Chooses the item `sender`; anything but an action is ignored.
    void doSetValue(QObject* sender);

    // As wide as the title, without the style's least width for buttons: the five of the bar fit
    // beside each other in the list column of the window's usual size.
    QSize sizeHint() const override;
    // Narrower than that the title is cut short ("Schlagw… ▾"), down to three letters.
    QSize minimumSizeHint() const override;

protected:
    // No menu arrow from the style beside the title's own, and the title cut to the button's width.
    void initStyleOption(QStyleOptionButton* option) const override;
    // A title cut short is shown whole in the tip.
    void resizeEvent(QResizeEvent* event) override;
    // The state follows the chosen item, never a click.
    void nextCheckState() override {}

private:
    // The room beside the title: the style's margins and frame.
    int frameWidth() const;
    // The title as it fits in `width` pixels, the triangle kept whole.
    QString fittedText(int width) const;
    void updateTip();

    PredicatePtr m_representedObject;
};
