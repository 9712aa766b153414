/*
 * Paints the title column of the document list: status icons in a strip at the left, the days
 * until due beside them when there are any, then the text, either as a normal item or as a
 * two-line cell with contact, title, date and amount. install() ties the delegate to a window
 * through callbacks that are asked again at each use, so a changed node, library or setting shows
 * at the next repaint. iconsAt() turns a row into its icons for both painting and tooltips, which
 * keeps the two in agreement. The icons are drawn once into pixmaps and reused from a cache.
 */
#include "window/DocumentRowDelegate.h"

#include "model/AttributeKeys.h"
#include "window/DocumentListModel.h"
#include "window/DocumentRow.h"
#include "window/LibraryWindow.h"

#include "library/QYTabrinoLibrary.h"

#include "model/SettingsSchema.h"

#include "store/AttributeDescription.h"

#include "foundation/DateUtils.h"
#include "foundation/Localization.h"

#include "kit/ImageDrawing.h"
#include "kit/QYImageView.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QToolTip>

#include <cmath>

namespace {

// Gathers what StatusIcons needs from a row. An absent confirmed value leaves the input's default
// in place instead of becoming false, and an absent or empty document type both count as a
// receipt. The age is 0 when the row has no valid date.
StatusInput inputOf(const DocumentRow& row, const QString& nodeUid, bool showPayment, const QDateTime& now)
{
    StatusInput input;
    input.nodeUid = nodeUid;
    input.starred = row.value(attr::star).toBool();
    const QVariant confirmed = row.value(attr::confirmed);
    if (!AttributeDescription::isAbsent(confirmed))
        input.confirmed = confirmed.toBool();
    input.statusCode = row.value(attr::statusCode).toInt();
    const QVariant doctype = row.value(attr::doctype);
    input.receipt = AttributeDescription::isAbsent(doctype) || doctype.toString().isEmpty();
    input.paid = row.value(attr::paymentDate).toDateTime().isValid();
    input.showPayment = showPayment;
    const QDateTime date = row.value(attr::date).toDateTime();
    input.daysSinceDate = date.isValid() ? mura::daysSince(now, date) : 0;
    return input;
}

// Ten points 36 degrees apart, alternating between the outer and the inner radius. The first is at
// -90 degrees, which is the top because y grows downwards. A rectangle 12 wide gives radii 6 and
// 2.7. Both come from the width alone, so the rectangle should be square.
QPainterPath starPath(const QRectF& r)
{
    QPainterPath path;
    const QPointF c = r.center();
    const double outer = r.width() / 2, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 ? inner : outer;
        const QPointF p(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        i ? path.lineTo(p) : path.moveTo(p);
    }
    path.closeSubpath();
    return path;
}

} // namespace

DocumentRowDelegate::DocumentRowDelegate(Context context, QObject* parent)
    : QStyledItemDelegate(parent), m_context(std::move(context))
{
}

// The table is the delegate's parent and deletes it; setting it for a column does not pass
// ownership. Two of the callbacks keep the window pointer, so the delegate must not be used after
// the window is gone.
DocumentRowDelegate* DocumentRowDelegate::install(LibraryWindow* window)
{
    Context context;
    // The rows of the recent imports mark their duplicates: the node is the one the list shows.
    context.nodeUid = [window] { return window->state()->currentUid(); };
    context.showPayment = [] {
        const auto library = QYTabrinoLibrary::currentLibraryQuietly();
        SettingsSchema* settings = library ? library->settingsShare() : nullptr;
        // Without a library or its settings the payment state is not shown.
        return settings && settings->value(attr::sShowPayment).toBool();
    };
    context.now = [] { return QDateTime::currentDateTimeUtc(); };
    context.row = [window](int row) { return window->documents()->rowAt(row); };
    context.currency = [] {
        const auto library = QYTabrinoLibrary::currentLibraryQuietly();
        return library ? library->currency() : QString();
    };
    auto* delegate = new DocumentRowDelegate(std::move(context), window->documentList());
    QTableView* table = window->documentList();
    table->setItemDelegateForColumn(DocumentListModel::TitleColumn, delegate);
    // Room for the upper and the lower slot of the icon column.
    table->verticalHeader()->setDefaultSectionSize(std::max(table->verticalHeader()->defaultSectionSize(), rowHeight));
    return delegate;
}

// A row number without a document gives no icons. The callbacks are tested before they are called,
// so a delegate with a partly filled context still works: no node, no payment state, and the
// current time.
StatusIcons DocumentRowDelegate::iconsAt(int row) const
{
    const DocumentRow* document = m_context.row ? m_context.row(row) : nullptr;
    if (!document)
        return {};
    return StatusIcons::forRow(inputOf(*document, m_context.nodeUid ? m_context.nodeUid() : QString(),
                                       m_context.showPayment && m_context.showPayment(),
                                       m_context.now ? m_context.now() : QDateTime::currentDateTimeUtc()));
}

// Slots count upwards while y grows downwards, hence the subtraction. In a cell 40 high with icons
// 12 high, the single slot starts at 14 and a slot 3 above it at 11. An odd remainder is rounded
// down.
int DocumentRowDelegate::iconTop(int slot, int height)
{
    const int single = (height - iconSize) / 2;
    return single - (slot - StatusIcons::single);
}

// Draws an icon by its name, in logical coordinates; a name not listed here leaves the square
// empty. The fixed insets and pen widths do not scale with the square. A colour taken from the
// palette has to be part of the key in iconImage() too, or a changed palette would keep showing
// the old picture.
void DocumentRowDelegate::paintIcon(QPainter* painter, const QString& name, const QRectF& square,
                                    const QPalette& palette)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (name == u"Star") {
        painter->setPen(QPen(QColor(0xc9, 0x8a, 0x00), 0.8));
        painter->setBrush(QColor(0xf5, 0xb8, 0x00));
        painter->drawPath(starPath(square));
    } else if (name == u"ListUnconfirmed") {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x2f, 0x7c, 0xf6));
        painter->drawEllipse(square.adjusted(1, 1, -1, -1));
    } else if (name == u"ListDuplicate") {
        painter->setPen(QPen(QColor(0xd9, 0x6b, 0x00), 1.2));
        painter->setBrush(Qt::NoBrush);
        // Two overlapping sheets, each 62% of the square: in a square of 12 they are 7.44 wide and
        // the second starts at 4.56. The filled one is drawn last so that it covers the corner of
        // the outlined one.
        const double s = square.width() * 0.62;
        painter->drawRoundedRect(QRectF(square.topLeft(), QSizeF(s, s)), 1.5, 1.5);
        painter->setBrush(QColor(0xff, 0xa2, 0x3a));
        painter->drawRoundedRect(QRectF(square.bottomRight() - QPointF(s, s), QSizeF(s, s)), 1.5, 1.5);
    } else if (name.startsWith(u"ListUnpaid")) {
        // Unpaid marks other than the red and the orange one take the placeholder colour, the only
        // palette colour used here.
        const QColor color = name == u"ListUnpaidRed"      ? QColor(0xe0, 0x30, 0x2a)
                             : name == u"ListUnpaidOrange" ? QColor(0xf0, 0x8a, 0x00)
                                                           : palette.color(QPalette::PlaceholderText);
        painter->setPen(QPen(color, 1.3));
        painter->setBrush(Qt::NoBrush);
        // The pen is 1.3 wide and reaches 0.65 beyond the line, so an inset of 0.7 keeps the ring
        // from being cut off at the pixmap's edge.
        const QRectF ring = square.adjusted(0.7, 0.7, -0.7, -0.7);
        painter->drawEllipse(ring);
        // A clock hand: the document is waiting for its payment.
        painter->drawLine(ring.center(), QPointF(ring.center().x(), ring.top() + 2));
        painter->drawLine(ring.center(), QPointF(ring.right() - 2.2, ring.center().y()));
    }
    painter->restore();
}

// The key holds all that changes the picture: name, pixel ratio and placeholder colour. It is
// written on a cache hit as well, because paint() passes it on to drawInRow().
QPixmap DocumentRowDelegate::iconImage(const QString& name, qreal ratio, const QPalette& palette, QString* key) const
{
    *key = QStringLiteral("%1@%2x%3").arg(name).arg(ratio).arg(colorKey(palette.color(QPalette::PlaceholderText)));
    if (const auto found = m_iconImages.constFind(*key); found != m_iconImages.constEnd())
        return *found;
    // Sized in device pixels: an icon of 12 at ratio 2 becomes 24 by 24. With the ratio set on the
    // pixmap, paintIcon() can go on drawing in units of 12.
    QPixmap image(QSize(iconSize, iconSize) * ratio);
    image.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before the antialiased shapes go on
    // it.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is copied into the cache and returned.
        QPainter painter(&image);
        paintIcon(&painter, name, QRectF(0, 0, iconSize, iconSize), palette);
    }
    m_iconImages.insert(*key, image);
    return image;
}

// The order matters: background over the whole cell, then the text, then the icons, which the
// background would otherwise cover.
void DocumentRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const StatusIcons icons = iconsAt(index.row());
    QStyleOptionViewItem text = option;
    int indent = iconColumnWidth;
    // Tests whether there is a number of days, not its value, so a document with 0 days still gets
    // the room and the text.
    if (icons.dueDays)
        indent += dueDaysWidth;
    // Moves the left edge alone; the right edge stays and the text gets narrower.
    text.rect.setLeft(option.rect.left() + indent);
    // The selection and the alternating colour span the whole cell.
    QStyleOptionViewItem background = option;
    // This fills in the text and icon of the index, so they can only be cleared after it. Cleared
    // before, they would come back and be drawn a second time under the indented text.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = {};
    QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    if (m_cellMode)
        paintCell(painter, option, index, option.rect.left() + indent);
    else
        QStyledItemDelegate::paint(painter, text, index);

    // Centres the icons across the icon column; their height in the cell comes from iconTop().
    const int left = option.rect.left() + (iconColumnWidth - iconSize) / 2;
    const auto square = [&](int slot) {
        return QRectF(left, option.rect.top() + iconTop(slot, option.rect.height()), iconSize, iconSize);
    };
    // The icons are the row's image views: on a selected row they take the selection's text colour.
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = QYImageView::rowColorGroup(option.state);
    const QColor selectedInk = option.palette.color(group, QPalette::HighlightedText);
    // Taken from the device being painted on, so icons stay sharp on screens with different
    // scaling.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const auto drawIcon = [&](const QString& name, int slot) {
        QString key;
        const QPixmap image = iconImage(name, ratio, option.palette, &key);
        QYImageView::drawInRow(*painter, image, square(slot), selected, selectedInk, key);
    };
    if (icons.starShown)
        drawIcon(QStringLiteral("Star"), icons.starY);
    if (!icons.mark.isEmpty())
        drawIcon(icons.mark, icons.markY);
    if (!icons.unpaid.isEmpty())
        drawIcon(icons.unpaid, icons.unpaidY);
    if (icons.dueDays) {
        painter->save();
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        painter->setFont(font);
        // The pattern is translated first and the number put in afterwards, so a translation can
        // place words around it.
        QString days = lc(QStringLiteral("%d"));
        days.replace(QStringLiteral("%d"), QString::number(*icons.dueDays));
        painter->drawText(
            QRect(option.rect.left() + iconColumnWidth, option.rect.top(), dueDaysWidth, option.rect.height()),
            Qt::AlignVCenter | Qt::AlignLeft, days);
        painter->restore();
    }
}

// Takes the texts from the neighbouring columns of the same row, so the cell reads like those
// columns. `left` is where the icons and the due days end. Without a contact the title moves up to
// the first line and the second shows only the date.
void DocumentRowDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                    int left) const
{
    const QString title = index.sibling(index.row(), DocumentListModel::TitleColumn).data().toString();
    const QString contact = index.sibling(index.row(), DocumentListModel::ContactColumn).data().toString();
    const QString date = index.sibling(index.row(), DocumentListModel::DateColumn).data().toString();
    const QString amount = index.sibling(index.row(), DocumentListModel::AmountColumn).data().toString();
    const DocumentRow* row = m_context.row ? m_context.row(index.row()) : nullptr;
    const QString currency = row ? row->currencyCode() : QString();
    // A row without a currency, or a delegate without a library currency to compare with, counts
    // as being in the default one.
    const bool defaultCurrency = currency.isEmpty() || !m_context.currency || currency == m_context.currency();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : option.palette.color(QPalette::PlaceholderText);
    const QRect r = option.rect;
    // right() is the last pixel inside the rectangle, hence the + 1: a cell from 0 to 299 with the
    // text starting at 40 has 260 pixels. The amount is measured in option.font, the font it is
    // drawn with below.
    const int width =
        textWidth(r.right() + 1 - left, defaultCurrency, QFontMetrics(option.font).horizontalAdvance(amount));
    const int half = r.height() / 2;

    painter->save();
    QFont first = option.font;
    first.setBold(true);
    painter->setFont(first);
    painter->setPen(text);
    // The elision has to use the metrics of the bold font, since the normal ones would let the
    // wider text run past its width.
    const QFontMetrics firstMetrics(first);
    painter->drawText(QRect(left, r.top() + 1, width, half), Qt::AlignLeft | Qt::AlignBottom,
                      firstMetrics.elidedText(contact.isEmpty() ? title : contact, Qt::ElideRight, width));
    QFont second = option.font;
    second.setPointSizeF(second.pointSizeF() * 0.9);
    painter->setFont(second);
    painter->setPen(secondary);
    const QFontMetrics secondMetrics(second);
    const QString below = contact.isEmpty() ? date : title + QStringLiteral("  ·  ") + date;
    painter->drawText(QRect(left, r.top() + half, width, half - 1), Qt::AlignLeft | Qt::AlignTop,
                      secondMetrics.elidedText(below, Qt::ElideRight, width));
    // Back to the font the amount was measured with. The amount spans both lines and ends some 6
    // pixels before the cell's edge.
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(QRect(left, r.top(), r.right() - left - 6, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                      amount);
    painter->restore();
}

// Adds the room for the due days whether or not this row has any, so a column fitted to its
// contents does not cut the text of rows that do.
QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(size.width() + iconColumnWidth + dueDaysWidth);
    size.setHeight(std::max(size.height(), rowHeight));
    return size;
}

// Answers only over the icon column, at any height in it, and only when the row has a mark with a
// tooltip; the star and the unpaid icon have none here. The rest, the area of the due days
// included, goes to the base class.
bool DocumentRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event && event->type() == QEvent::ToolTip && event->pos().x() < option.rect.left() + iconColumnWidth) {
        const StatusIcons icons = iconsAt(index.row());
        if (!icons.markTooltip.isEmpty()) {
            QToolTip::showText(event->globalPos(), lc(icons.markTooltip), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
