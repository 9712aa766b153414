/*
 * Stores three row states and, at each paint, derives the text colour from them and puts it into
 * the label's palette.
 */
#include "kit/QYOptionalDimmedTextField.h"

void QYOptionalDimmedTextField::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    update();
}

void QYOptionalDimmedTextField::setEmphasized(bool emphasized)
{
    m_emphasized = emphasized;
    update();
}

void QYOptionalDimmedTextField::setEditing(bool editing)
{
    m_editing = editing;
    update();
}

QColor QYOptionalDimmedTextField::textColor(const QPalette& palette, bool dimmed, bool emphasized, bool editing)
{
    // Emphasis outranks dimming: a dimmed label on an emphasised row still takes the selected text
    // colour.
    if (emphasized)
        return editing ? palette.color(QPalette::Active, QPalette::Text)
                       : palette.color(QPalette::Active, QPalette::HighlightedText);
    return dimmed ? palette.color(QPalette::Disabled, QPalette::Text) : palette.color(QPalette::Active, QPalette::Text);
}

void QYOptionalDimmedTextField::paintEvent(QPaintEvent* event)
{
    const QColor wanted = textColor(palette(), m_dimmed, m_emphasized, m_editing);
    // setPalette asks for another paint, so it is called only when the colour differs. Without the
    // test, each paint would cause the next.
    if (palette().color(foregroundRole()) != wanted) {
        QPalette shown = palette();
        shown.setColor(foregroundRole(), wanted);
        setPalette(shown);
    }
    QLabel::paintEvent(event);
}
