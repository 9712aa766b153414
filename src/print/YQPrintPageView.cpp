#include "print/YQPrintPageView.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintDocumentSection.h"
#include "print/YQPrintText.h"

#include <QImage>

#include <cmath>

YQPrintPageView::YQPrintPageView(const YQPrintDocument& document, YQPrintDocumentSection& section, qsizetype index,
                                 const QRectF& frame)
    : m_document(document), m_section(section), m_index(index), m_frame(frame), m_margins(section.pageMargins)
{
}

qsizetype YQPrintPageView::addValues(const QList<QVariantMap>& values, qsizetype from)
{
    m_margins = m_section.pageMarginsForPageIndex(m_document, m_index);
    m_columns = setupColumns(m_section.columns());
    double y = m_margins.top;
    const std::optional<QVariantMap> header = m_section.headersForPageIndex(m_document, m_index);
    const qsizetype offset = header ? 1 : 0; // the header row is row 0 of the page's list
    const qsizetype count = values.size() - from + offset;
    const auto next = [&](qsizetype i) { return from + std::max<qsizetype>(0, i - offset); };
    bool placedContent = false;
    for (qsizetype i = 0; i < count; ++i) {
        const bool isHeader = header && i == 0;
        QVariantMap row = isHeader ? *header : values[from + i - offset];
        const bool firstContent = i == offset;
        QList<YQPrintColumn> columns;
        if (isHeader) {
            const auto chosen = m_section.headerColumnsForPageIndex(m_document, m_index);
            columns = chosen ? setupColumns(*chosen) : m_columns;
        } else {
            if (!firstContent && m_section.shouldInsertPageBreakBeforeValues(m_document, row, *this))
                return next(i);
            const auto chosen = m_section.columnsForValues(m_document, row, *this);
            columns = chosen ? setupColumns(*chosen) : m_columns;
        }
        YQPrintRowView view = rowViewForValues(row, columns, isHeader);
        view.pageView = this;
        view.index = i;
        const double h = m_section.heightForRowView(m_document, view);
        view.frame = QRectF(view.frame.x(), y, view.frame.width(), h);
        m_section.willAddRowView(m_document, view);
        if (h > innerRect().height()) {
            m_section.didRejectRowView(m_document, view);
            continue;
        }
        if (!fits(y, h)) {
            // A row that fits an empty page but not below the header alone would wait for a
            // page with room forever: it takes the header's place instead.
            if (isHeader || placedContent || !header || m_rows.empty() || !m_rows.front().isHeader)
                return next(i);
            y = m_margins.top;
            m_rows.clear();
            view.frame.moveTop(y);
        }
        m_rows.push_back(std::move(view));
        YQPrintRowView& placed = m_rows.back();
        m_section.didAddRowView(m_document, placed);
        y += h;
        placedContent = placedContent || !isHeader;
        if (m_section.shouldInsertPageBreakAfterValues(m_document, row, *this))
            return next(i + 1);
    }
    return values.size();
}

QList<YQPrintColumn> YQPrintPageView::setupColumns(const QList<YQPrintColumn>& columns) const
{
    QList<YQPrintColumn> copies;
    copies.reserve(columns.size());
    float fixed = 0;
    int flexible = 0;
    for (const YQPrintColumn& column : columns) {
        copies << column.copy();
        if (column.width == 0)
            ++flexible;
        else
            fixed += float(column.width);
    }
    const double available = m_frame.width() - m_margins.left - m_margins.right;
    const double share = flexible > 0 ? (available - double(fixed)) / flexible : 0;
    double running = 0;
    for (YQPrintColumn& column : copies) {
        if (column.width == 0)
            column.width = share;
        column.x = std::floor(float(running));
        running += column.width;
    }
    return copies;
}

YQPrintRowView YQPrintPageView::rowViewForValues(const QVariantMap& values, const QList<YQPrintColumn>& columns,
                                                 bool isHeader) const
{
    YQPrintRowView row;
    row.isHeader = isHeader;
    row.frame = QRectF(m_margins.left, 0, m_frame.width() - m_margins.left - m_margins.right, 10);
    row.values = values;
    for (const YQPrintColumn& column : columns) {
        QVariant value = values.value(column.identifier);
        if (!value.isValid() || value.isNull())
            continue;
        const bool keepText = isHeader && value.typeId() == QMetaType::QString;
        if (column.valueTransformer && !keepText)
            value = column.valueTransformer(value);
        if (!value.isValid() || value.isNull())
            continue;
        const YQPrintMargins pad = column.padding();
        const double width = column.width - pad.left - pad.right;
        if (width <= 10)
            continue;
        YQPrintCellView cell;
        double height = 0;
        if (value.typeId() == QMetaType::QImage) {
            cell.image = value.value<QImage>();
            if (cell.image.isNull() || cell.image.height() == 0)
                continue;
            const double aspect = double(cell.image.width()) / cell.image.height();
            height = width / aspect;
        } else {
            cell.text = value.toString();
            cell.font = column.font ? *column.font : m_document.font();
            cell.color = column.textColor;
            cell.alignment = column.textAlignment;
            height = YQPrintText::height(cell.text, cell.font, width);
        }
        cell.frame = QRectF(column.x + pad.left, pad.top, width, height);
        const double rowHeight = std::max(row.frame.height(), pad.top + height + pad.bottom);
        const double top = std::floor(row.frame.y());
        row.frame = QRectF(std::floor(row.frame.x()), top, std::ceil(row.frame.right()) - std::floor(row.frame.x()),
                           std::ceil(row.frame.y() + rowHeight) - top);
        row.cells.insert(column.identifier, std::move(cell));
    }
    row.columns = columns;
    return row;
}

QRectF YQPrintPageView::innerRect() const
{
    return QRectF(m_margins.left, m_margins.top, m_frame.width() - m_margins.left - m_margins.right,
                  m_frame.height() - m_margins.top - m_margins.bottom);
}

QRectF YQPrintPageView::rowsRect() const
{
    QRectF united;
    for (const YQPrintRowView& row : m_rows)
        united = united.isNull() ? row.frame : united.united(row.frame);
    return united;
}

double YQPrintPageView::remainingHeight() const
{
    return m_frame.height() - (rowsRect().height() + m_margins.top + m_margins.bottom);
}

double YQPrintPageView::rowHeightForValues(const QVariantMap& values) const
{
    return rowViewForValues(values, m_columns, false).frame.height();
}

QRectF YQPrintPageView::rectForColumnIdentifier(const QString& identifier) const
{
    for (auto it = m_columns.crbegin(); it != m_columns.crend(); ++it)
        if (it->identifier == identifier) {
            QRectF rect = rowsRect();
            rect.setX(it->x + m_margins.left);
            rect.setWidth(it->width);
            return rect;
        }
    return {};
}
