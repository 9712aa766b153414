/*
 * Draws a row in two passes: the style paints icon and title from an adjusted copy of the option,
 * then the badge is painted by hand in the space cut off at the right. The copy carries the title
 * colours, the tinted icon and the shortened rectangle. The badge takes its colours from the
 * untouched option, so dimming a title leaves its count as it was.
 */
#include "window/SourceRowDelegate.h"

#include "window/SourceTreeModel.h"

#include "kit/ImageDrawing.h"
#include "kit/QYImageView.h"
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
    // The colours are set after initStyleOption(), which fills the copy from the model's data and
    // could replace them. Both palette roles are covered because the style picks HighlightedText
    // for a selected row.
    opt.palette.setColor(QPalette::Text, QYOptionalDimmedTextField::textColor(opt.palette, dimmed, false, editing));
    if (selected)
        opt.palette.setColor(QPalette::HighlightedText,
                             QYOptionalDimmedTextField::textColor(opt.palette, dimmed, true, editing));
    const QWidget* widget = option.widget;
    if (!opt.icon.isNull()) {
        // The row's image is a template: drawn in the colour of its title, which a selected row
        // gives the selection's text colour.
        const QPalette::ColorGroup group = QYImageView::rowColorGroup(opt.state);
        const QColor ink = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        const qreal ratio = widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio();
        // The name handed on with the pixmap carries the pixel ratio, so a ratio of 2 appends
        // "@2x" and the same image at two densities has two names. An empty name stays empty.
        QString name = index.data(SourceTreeModel::ImageNameRole).toString();
        if (!name.isEmpty() && ratio != 1.0)
            name += QStringLiteral("@%1x").arg(ratio);
        const QPixmap tinted = imageWithColor(opt.icon.pixmap(opt.decorationSize, ratio), ink, name);
        // The same pixmap whatever the row's state: the style would otherwise blend it with the
        // selection colour.
        QIcon icon;
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled})
            icon.addPixmap(tinted, mode);
        opt.icon = icon;
    }
    QRect badgeRect;
    if (!badge.isEmpty()) {
        const QFontMetrics metrics(opt.font);
        // A text 7 wide gets the minimum of 22, one 20 wide gets 32. With the row's right edge at
        // 199 and a width of 22 the badge starts at 171, and the title's rectangle is cut to end
        // at 167.
        const int width = std::max(metrics.horizontalAdvance(badge) + 12, 22);
        badgeRect = QRect(opt.rect.right() - width - 6, opt.rect.top() + 2, width, opt.rect.height() - 4);
        opt.rect.setRight(badgeRect.left() - 4);
    }
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (badgeRect.isValid()) {
        // The view paints further rows with the same painter, so the pen, font and render hint
        // must not leak out of this block.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(badgeRect, badgeRect.height() / 2.0, badgeRect.height() / 2.0);
        // On a selected row the colours swap: the pill takes the selection's text colour and the
        // number the selection's background.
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
    // The badge is 4 lower than its row, so this minimum leaves it at least 16.
    size.setHeight(std::max(size.height(), 20));
    return size;
}
