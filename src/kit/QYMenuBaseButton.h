#pragma once

#include <QPushButton>

// A button that opens its menu on the press, 6 pixels below its bottom-left corner, and shows
// itself pressed while the menu is open. Without a menu, or disabled, it is a plain button.
class QYMenuBaseButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    static constexpr int kMenuGap = 6;
    // Where the menu opens, in global coordinates.
    QPoint menuPosition() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Runs the menu until it closes.
    virtual void openMenu();
};
