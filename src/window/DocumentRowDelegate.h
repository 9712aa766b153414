#pragma once

#include "window/StatusIcons.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>

struct DocumentRow;
class LibraryWindow;

// Paints the first column of a document row: the status icons in a column at its left edge (the
// star, the unconfirmed or duplicate mark and the unpaid mark, stacked by StatusIcons: upper,
// single and lower slot), the due days in the unpaid node, then the row's text. The mark explains
// itself in a tooltip.
class DocumentRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Context
    {
        std::function<QString()> nodeUid;  // the node the list shows
        std::function<bool()> showPayment; // the library's sShowPayment
        std::function<QDateTime()> now;    // for the due days
        std::function<const DocumentRow*(int row)> row;
        std::function<QString()> currency; // the library's default currency
    };

    static constexpr int iconColumnWidth = 18;
    static constexpr int iconSize = 10;
    static constexpr int dueDaysWidth = 24;
    // The least row height that holds the upper and the lower slot with a margin.
    static constexpr int rowHeight = 34;

    DocumentRowDelegate(Context context, QObject* parent = nullptr);

    // Sets the delegate on the window's document list (its first column) with the window's node
    // and the current library's settings.
    static DocumentRowDelegate* install(LibraryWindow* window);

    StatusIcons iconsAt(int row) const;

    // The list with cells: one column whose cell shows the contact (or the title) over the title
    // and date, and the amount at the right; off, the cell shows its column's text only.
    void setCellMode(bool on) { m_cellMode = on; }
    bool cellMode() const { return m_cellMode; }
    // The width of the contact text in a cell: room for one amount beside it, or for two (the own
    // and the converted one) when the document is in another currency.
    static int providerWidth(int cellWidth, bool defaultCurrency) { return cellWidth - (defaultCurrency ? 40 : 140); }
    // The width left for the two lines of text: the contact's width, but never reaching into the
    // amount drawn at the right of the cell (a gap of 8 between them).
    static int textWidth(int cellWidth, bool defaultCurrency, int amountWidth)
    {
        return std::max(0, std::min(providerWidth(cellWidth, defaultCurrency), cellWidth - amountWidth - 8 - 6));
    }
    // The top of an icon at a slot (StatusIcons::upper, single, lower) in a row of that height: the
    // slots are measured from the row's bottom, centred on the single slot.
    static int iconTop(int slot, int height);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Draws one named icon ("ListDuplicate", "ListUnconfirmed", "ListUnpaid", "ListUnpaidOrange",
    // "ListUnpaidRed", or "Star") into the square.
    static void paintIcon(QPainter* painter, const QString& name, const QRectF& square, const QPalette& palette);

private:
    // The icon as an image of the row's image views, made once per name, resolution and palette.
    QPixmap iconImage(const QString& name, qreal ratio, const QPalette& palette, QString* key) const;
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, int left) const;

    Context m_context;
    bool m_cellMode = false;
    mutable QHash<QString, QPixmap> m_iconImages;
};
