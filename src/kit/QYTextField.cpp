#include "kit/QYTextField.h"

#include "foundation/ValueTransformerRegistry.h"

#include <QFocusEvent>

QYTextField::QYTextField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &QYTextField::textDidEndEditing);
}

QYTextField::~QYTextField() = default;

QYTextFieldDelegate* QYTextField::responderDelegate() const
{
    if (m_delegateGuarded && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void QYTextField::setResponderDelegate(QYTextFieldDelegate* delegate)
{
    m_delegate = delegate;
    m_delegateGuard = dynamic_cast<QObject*>(delegate);
    m_delegateGuarded = m_delegateGuard != nullptr;
}

void QYTextField::doBecomeFirstResponder()
{
    setFocus(Qt::OtherFocusReason);
}

void QYTextField::focusInEvent(QFocusEvent* event)
{
    if (auto* delegate = responderDelegate())
        delegate->textFieldWillBecomeFirstResponder(this);
    QLineEdit::focusInEvent(event);
    if (auto* delegate = responderDelegate())
        delegate->textFieldDidBecomeFirstResponder(this);
}

void QYTextField::focusOutEvent(QFocusEvent* event)
{
    if (auto* delegate = responderDelegate())
        delegate->textFieldWillResignFirstResponder(this);
    QLineEdit::focusOutEvent(event);
    if (auto* delegate = responderDelegate())
        delegate->textFieldDidResignFirstResponder(this);
}

void QYTextField::textDidEndEditing()
{
    if (const auto transformer = ValueTransformerRegistry::transformerForName(m_transformerName)) {
        const QVariant value = transformer->reverseTransformedValue(text());
        const QString shown = transformer->transformedValue(value).toString();
        if (shown != text())
            setText(shown);
    }
}
