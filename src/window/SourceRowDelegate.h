#pragma once

#include "kit/QYTextFieldCell.h"

// Paints a source-list row: its title (dimmed for archived records, in the colours of the dimmed
// text field) and, at the right edge, its badge as a rounded count. Titles are edited in place.
class SourceRowDelegate : public QYTextFieldCell
{
public:
    using QYTextFieldCell::QYTextFieldCell;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The title's width in a row: the row less 46 points beside an action button, else 16.
    static int titleWidth(int rowWidth, bool narrow) { return rowWidth - (narrow ? 46 : 16); }
};
