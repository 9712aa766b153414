#pragma once

#include "print/YQPrintCellView.h"
#include "print/YQPrintColumn.h"
#include "print/YQPrintFrameView.h"
#include "print/YQPrintMargins.h"
#include "print/YQPrintRowView.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QVariantMap>

#include <vector>

class YQPrintDocument;
class YQPrintDocumentSection;

// One page of a section: it takes as many of the section's remaining rows as fit, asking the
// section at fixed points (a header row first, page breaks, row heights), and keeps the rows with
// their cells, and the texts and rules the section adds afterwards. Its frame is its place in the
// preview; coordinates inside run downwards from its top edge, in points. A plain object, laid out
// on any one thread at a time.
class YQPrintPageView
{
public:
    YQPrintPageView(const YQPrintDocument& document, YQPrintDocumentSection& section, qsizetype index,
                    const QRectF& frame);

    const YQPrintDocument& document() const { return m_document; }
    YQPrintDocumentSection& section() const { return m_section; }
    qsizetype index() const { return m_index; }
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame) { m_frame = frame; }
    const QList<YQPrintColumn>& columns() const { return m_columns; }
    const std::vector<YQPrintRowView>& rows() const { return m_rows; }
    std::vector<YQPrintRowView>& rows() { return m_rows; }
    const YQPrintMargins& margins() const { return m_margins; }

    // Places the rows of `values` from `from` on; returns the index of the first row left for the
    // next page (values.size() when all were placed or dropped).
    qsizetype addValues(const QList<QVariantMap>& values, qsizetype from = 0);
    // Copies of the columns with widths and left edges for this page: fixed columns keep their
    // width, flexible ones (width 0) share what is left.
    QList<YQPrintColumn> setupColumns(const QList<YQPrintColumn>& columns) const;
    // A row built and measured from the values (not placed).
    YQPrintRowView rowViewForValues(const QVariantMap& values, const QList<YQPrintColumn>& columns,
                                    bool isHeader) const;

    QRectF innerRect() const;
    // The union of the placed rows' frames; empty without rows.
    QRectF rowsRect() const;
    double remainingHeight() const;
    double rowHeightForValues(const QVariantMap& values) const;
    QRectF rectForColumnIdentifier(const QString& identifier) const;

    // What the section adds to the page after its rows: free texts and stroked frames.
    std::vector<YQPrintCellView> cells;
    std::vector<YQPrintFrameView> frames;

private:
    bool fits(double y, double height) const { return y + height <= m_frame.height() - m_margins.bottom; }

    const YQPrintDocument& m_document;
    YQPrintDocumentSection& m_section;
    qsizetype m_index;
    QRectF m_frame;
    QList<YQPrintColumn> m_columns;
    std::vector<YQPrintRowView> m_rows;
    YQPrintMargins m_margins;
};
