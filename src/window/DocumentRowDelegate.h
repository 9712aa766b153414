#pragma once

#include "window/StatusIcons.h"

#include <QStyledItemDelegate>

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
    Context m_context;
};
