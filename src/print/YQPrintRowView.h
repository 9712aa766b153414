#pragma once

#include "print/YQPrintCellView.h"
#include "print/YQPrintColumn.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QVariantMap>

#include <optional>

class YQPrintPageView;

// One table row on a page: the values it was built from, its cells by column identifier, the
// columns it was built with; its frame is in page coordinates, its cells' frames in its own.
class YQPrintRowView
{
public:
    // Position in the list of rows handed to the page, a header row counting as 0.
    qsizetype index = 0;
    QRectF frame;
    std::optional<QColor> backgroundColor;
    const YQPrintPageView* pageView = nullptr;
    QVariantMap values;
    // A map: a row has a few cells, and a hash's least table is many times their size (a report
    // keeps the rows of all its pages).
    QMap<QString, YQPrintCellView> cells;
    QList<YQPrintColumn> columns;
    bool isHeader = false;

    // The row's bounds at the last column with that identifier; an empty rectangle without one.
    QRectF rectForColumnIdentifier(const QString& identifier) const;
};
