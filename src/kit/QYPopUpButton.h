#pragma once

#include <QComboBox>

// A pop-up button whose items titled exactly "---" show as separators, and which takes part in
// keyboard focus whatever the desktop's setting.
class QYPopUpButton : public QComboBox
{
    Q_OBJECT
public:
    explicit QYPopUpButton(QWidget* parent = nullptr);

    void showPopup() override;
    // Turns the "---" items into separators (done each time the menu opens).
    void menuNeedsUpdate();
};
