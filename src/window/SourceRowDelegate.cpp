#include "window/SourceRowDelegate.h"

#include "window/SourceTreeModel.h"

#include "kit/QYOptionalDimmedTextField.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

void SourceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString badge = index.data(SourceTreeModel::BadgeRole).toString();
    const bool dimmed = index.data(SourceTreeModel::DimmedRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const bool editing = option.state & QStyle::State_Editing;
    opt.palette.setColor(QPalette::Text, QYOptionalDimmedTextField::textColor(opt.palette, dimmed, false, editing));
    if (selected)
        opt.palette.setColor(QPalette::HighlightedText,
                             QYOptionalDimmedTextField::textColor(opt.palette, dimmed, true, editing));
    QRect badgeRect;
    if (!badge.isEmpty()) {
        const QFontMetrics metrics(opt.font);
        const int width = std::max(metrics.horizontalAdvance(badge) + 12, 22);
        badgeRect = QRect(opt.rect.right() - width - 6, opt.rect.top() + 2, width, opt.rect.height() - 4);
        opt.rect.setRight(badgeRect.left() - 4);
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (badgeRect.isValid()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(badgeRect, badgeRect.height() / 2.0, badgeRect.height() / 2.0);
        QColor fill = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Mid);
        fill.setAlpha(selected ? 200 : 160);
        painter->fillPath(path, fill);
        painter->setPen(option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        QFont font = opt.font;
        font.setBold(true);
        painter->setFont(font);
        painter->drawText(badgeRect, Qt::AlignCenter, badge);
        painter->restore();
    }
}

QSize SourceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 20));
    return size;
}
