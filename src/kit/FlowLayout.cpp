#include "kit/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int needed = doLayout(rect, false);
    // Rows that wrap need more height than the window's layout gave: ask for it, so that the
    // window grows instead of clipping the last rows (its layout reads minimum heights only).
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    if (QWidget* area = parentWidget(); area && area->minimumHeight() != needed + margins)
        area->setMinimumHeight(needed + margins);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    // Rows are collected first, then placed from the trailing edge.
    QList<QList<QLayoutItem*>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : m_items) {
        const int w = item->sizeHint().width();
        if (!rows.last().isEmpty() && rowWidth + m_spacing + w > rect.width()) {
            rows.append(QList<QLayoutItem*>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : m_spacing) + w;
        rows.last().append(item);
    }
    int y = rect.y();
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    for (const auto& row : rows) {
        int width = 0;
        int height = 0;
        for (QLayoutItem* item : row) {
            width += item->sizeHint().width() + (width ? m_spacing : 0);
            height = std::max(height, item->sizeHint().height());
        }
        const bool fromLeft = rtl != m_leading;
        int x = fromLeft ? rect.x() : rect.right() + 1 - width;
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            if (!testOnly)
                item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2), hint));
            x += hint.width() + m_spacing;
        }
        y += height + m_spacing;
    }
    return y - m_spacing - rect.y();
}
