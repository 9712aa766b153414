#pragma once

class QWidget;

// Told when a text field gains and loses the focus; every message is optional.
class QYTextFieldDelegate
{
public:
    virtual ~QYTextFieldDelegate() = default;
    virtual void textFieldWillBecomeFirstResponder(QWidget*) {}
    virtual void textFieldDidBecomeFirstResponder(QWidget*) {}
    virtual void textFieldWillResignFirstResponder(QWidget*) {}
    virtual void textFieldDidResignFirstResponder(QWidget*) {}
};
