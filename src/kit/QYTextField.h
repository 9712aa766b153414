#pragma once

#include "kit/QYTextFieldDelegate.h"

#include <QLineEdit>
#include <QPointer>

// A text field that tells its responder delegate when it gains and loses the focus, and that
// shows what was typed in the normal form of its binding's value transformer once editing ends
// (a typed amount or date comes back formatted).
class QYTextField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString valueTransformerName READ valueTransformerName WRITE setValueTransformerName)
public:
    explicit QYTextField(QWidget* parent = nullptr);
    ~QYTextField() override;

    QYTextFieldDelegate* responderDelegate() const;
    // Held weakly when the delegate is a QObject.
    void setResponderDelegate(QYTextFieldDelegate* delegate);

    // The name of the transformer of the field's value binding ("QYAmountTransformer"); none: "".
    QString valueTransformerName() const { return m_transformerName; }
    void setValueTransformerName(const QString& name) { m_transformerName = name; }

public slots:
    void doBecomeFirstResponder();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Editing ended: the text in its normal form.
    void textDidEndEditing();

private:
    QYTextFieldDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateGuarded = false;
    QString m_transformerName;
};
