#include "detail/QYInfoNotesTextView.h"

#include <QFocusEvent>
#include <QTextBlock>

#include <algorithm>

QYInfoNotesTextView::QYInfoNotesTextView(QWidget* parent) : QYTextView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, &QYInfoNotesTextView::updateHeightAccordingToContent);
}

int QYInfoNotesTextView::neededHeight() const
{
    double used = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        used += blockBoundingRect(block).height();
    if (document()->isEmpty())
        used = 0;
    return std::max(41, static_cast<int>(used) + 8);
}

void QYInfoNotesTextView::resizeEvent(QResizeEvent* event)
{
    QYTextView::resizeEvent(event);
    updateHeightAccordingToContent();
}

void QYInfoNotesTextView::updateHeightAccordingToContent()
{
    const int height = paneHeight();
    if (height == m_lastHeight)
        return;
    m_lastHeight = height;
    emit heightChanged(height);
}

void QYInfoNotesTextView::focusOutEvent(QFocusEvent* event)
{
    QYTextView::focusOutEvent(event);
    emit editingFinished();
}
