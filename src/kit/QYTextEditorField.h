#pragma once

#include "kit/QYTextFieldDelegate.h"

#include <QPlainTextEdit>

// A text field of several lines: Return starts a new line, Tab moves the focus on. It tells its
// responder delegate when it gains and loses the focus.
class QYTextEditorField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit QYTextEditorField(QWidget* parent = nullptr);

    QYTextFieldDelegate* responderDelegate() const { return m_delegate; }
    // The delegate must outlive the field.
    void setResponderDelegate(QYTextFieldDelegate* delegate) { m_delegate = delegate; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QYTextFieldDelegate* m_delegate = nullptr;
};
