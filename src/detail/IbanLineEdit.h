#pragma once

#include <QLineEdit>
#include <QValidator>

// Accepts an empty text or a valid IBAN (white space and case aside); anything else is
// intermediate, so the field does not finish editing with it.
class IbanValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    static bool isAcceptable(const QString& text);
};

// The IBAN field of the payment pane: it keeps the focus while its text is neither empty nor a
// valid IBAN, and shows the placeholder it was given again once editing ends.
class IbanLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit IbanLineEdit(QWidget* parent = nullptr);
    bool isAcceptable() const { return IbanValidator::isAcceptable(text()); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showState();
    QString m_placeholder;
};
