/*
 * Buttons that accept keyboard focus by Tab and click, and a button that repaints its text in the
 * highlight colour once awakeFromNib has run.
 */
#include "kit/QYButton.h"

#include <QApplication>
#include <QEvent>

QYButton::QYButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

QYButton::QYButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void QYConfirmTintButton::awakeFromNib()
{
    m_tinted = true;
    applyTint();
}

void QYConfirmTintButton::applyTint()
{
    QPalette tinted = QApplication::palette(this);
    tinted.setColor(QPalette::ButtonText, tinted.color(QPalette::Highlight));
    setPalette(tinted);
}

void QYConfirmTintButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // applyTint's setPalette raises PaletteChange, which is left out here so that tinting does not
    // trigger itself.
    if (m_tinted && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::StyleChange))
        applyTint();
}
