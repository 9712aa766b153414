#include "detail/IbanLineEdit.h"

#include "import/analyze/QYReceiptParserBank.h"

#include <QFocusEvent>
#include <QTimer>

QValidator::State IbanValidator::validate(QString& input, int&) const
{
    return isAcceptable(input) ? Acceptable : Intermediate;
}

bool IbanValidator::isAcceptable(const QString& text)
{
    return text.trimmed().isEmpty() || QYReceiptParserBank::validateIBAN(text);
}

IbanLineEdit::IbanLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new IbanValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] { showState(); });
}

void IbanLineEdit::focusInEvent(QFocusEvent* event)
{
    m_placeholder = placeholderText();
    QLineEdit::focusInEvent(event);
}

void IbanLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!isAcceptable() && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // Editing may not end with an invalid IBAN: the focus comes back once the event is done.
        QTimer::singleShot(0, this, [this] {
            if (!isAcceptable())
                setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    setPlaceholderText(m_placeholder);
}

void IbanLineEdit::showState()
{
    // Only the text colour is set, and only while invalid; otherwise the field follows its window.
    QPalette colours;
    if (!isAcceptable())
        colours.setColor(QPalette::Text, QColor(0xc0, 0x1c, 0x28));
    setPalette(colours);
}
