#include "kit/QYTextEditorField.h"

QYTextEditorField::QYTextEditorField(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void QYTextEditorField::focusInEvent(QFocusEvent* event)
{
    if (m_delegate)
        m_delegate->textFieldWillBecomeFirstResponder(this);
    QPlainTextEdit::focusInEvent(event);
    if (m_delegate)
        m_delegate->textFieldDidBecomeFirstResponder(this);
}

void QYTextEditorField::focusOutEvent(QFocusEvent* event)
{
    if (m_delegate)
        m_delegate->textFieldWillResignFirstResponder(this);
    QPlainTextEdit::focusOutEvent(event);
    if (m_delegate)
        m_delegate->textFieldDidResignFirstResponder(this);
}
