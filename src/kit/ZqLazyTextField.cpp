/*
 * Sizes a plain text edit to its lines and hands its text to a callback when the focus leaves.
 * Each text change makes the layout ask sizeHint() again, and the fixed vertical policy holds the
 * field to that height. The focus events arm and fire the commit.
 */
#include "kit/ZqLazyTextField.h"

#include "kit/Localize.h"

#include <QFocusEvent>
#include <QTextBlock>

#include <cmath>

ZqLazyTextField::ZqLazyTextField(const QString& placeholder, const QString& text,
                                 std::function<void(const QString&)> onCommit, QWidget* parent)
    : QPlainTextEdit(text, parent), m_onCommit(std::move(onCommit))
{
    setPlaceholderText(zqLocalized(placeholder));
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &QWidget::updateGeometry);
}

QSize ZqLazyTextField::sizeHint() const
{
    // As high as its lines (at least one), so that it grows while the user types.
    const int lines = std::max(1, document()->lineCount());
    const int lineHeight = fontMetrics().lineSpacing();
    // With a frame width of 1 and a margin of 4 this is 10, so three lines of 16 pixels make 58.
    const int frame = 2 * frameWidth() + static_cast<int>(std::ceil(2 * document()->documentMargin()));
    return QSize(QPlainTextEdit::sizeHint().width(), lines * lineHeight + frame);
}

void ZqLazyTextField::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    m_focused = true;
}

void ZqLazyTextField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (!m_focused)
        return;
    // Cleared before the callback, so that isFocused() is already false inside it and a nested
    // focus loss commits nothing. Unchanged text is handed over too.
    m_focused = false;
    if (m_onCommit)
        m_onCommit(text());
}
