#pragma once

#include <QPushButton>

// A button that takes part in keyboard focus whatever the desktop's setting.
class QYButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QYButton(QWidget* parent = nullptr);
    explicit QYButton(const QString& text, QWidget* parent = nullptr);
};

// A confirming button drawn in the desktop's accent colour, following theme changes.
class QYConfirmTintButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    void awakeFromNib();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTint();
    bool m_tinted = false;
};
