#include "print/YQPrintRowView.h"

QRectF YQPrintRowView::rectForColumnIdentifier(const QString& identifier) const
{
    for (auto it = columns.crbegin(); it != columns.crend(); ++it)
        if (it->identifier == identifier)
            return QRectF(it->x, 0, it->width, frame.height());
    return {};
}
