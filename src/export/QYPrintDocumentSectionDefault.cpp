#include "export/QYPrintDocumentSectionDefault.h"

#include "print/YQPrintPageView.h"
#include "print/YQPrintText.h"

#include "foundation/Localization.h"

#include <algorithm>

bool QYPrintDocumentSectionDefault::isSummary(const QVariantMap& row)
{
    return row.value(QStringLiteral("summary")).toBool();
}

bool QYPrintDocumentSectionDefault::isHeader(const QVariantMap& row)
{
    return row.value(QStringLiteral("type")).toString() == QStringLiteral("header");
}

QFont QYPrintDocumentSectionDefault::bold(const std::optional<QFont>& font) const
{
    QFont result = YQPrintText::pageFont(font.value_or(baseFont));
    result.setBold(true);
    return result;
}

YQPrintMargins QYPrintDocumentSectionDefault::pageMarginsForPageIndex(const YQPrintDocument&, qsizetype pageIndex) const
{
    YQPrintMargins margins = pageMargins;
    if (pageIndex == 0 && !titleString.isEmpty())
        margins.top += kTitleHeight;
    return margins;
}

std::optional<QVariantMap> QYPrintDocumentSectionDefault::headersForPageIndex(const YQPrintDocument&, qsizetype) const
{
    return headers;
}

std::optional<QList<YQPrintColumn>> QYPrintDocumentSectionDefault::headerColumnsForPageIndex(const YQPrintDocument&,
                                                                                             qsizetype) const
{
    QList<YQPrintColumn> result;
    for (const YQPrintColumn& column : columns()) {
        YQPrintColumn copy = column.copy();
        copy.font = bold(column.font);
        result << copy;
    }
    return result;
}

std::optional<QList<YQPrintColumn>> QYPrintDocumentSectionDefault::columnsForValues(const YQPrintDocument&,
                                                                                    QVariantMap& values,
                                                                                    const YQPrintPageView& page) const
{
    if (!isSummary(values))
        return std::nullopt;
    QList<YQPrintColumn> result = page.columns();
    for (YQPrintColumn& column : result) {
        column.font = bold(baseFont);
    }
    return result;
}

double QYPrintDocumentSectionDefault::heightForRowView(const YQPrintDocument&, const YQPrintRowView& row) const
{
    return std::min(row.frame.height(), kMaximumRowHeight);
}

void QYPrintDocumentSectionDefault::didAddRowView(const YQPrintDocument&, YQPrintRowView& row) const
{
    if (isSummary(row.values) || isHeader(row.values))
        return;
    const int level = row.index % 2 == 0 ? int(0.98 * 255 + 0.5) : int(0.9 * 255 + 0.5);
    row.backgroundColor = QColor(level, level, level);
}

void QYPrintDocumentSectionDefault::didAddPageView(const YQPrintDocument&, YQPrintPageView& page)
{
    const QRectF r = page.innerRect();
    if (page.index() == 0 && !titleString.isEmpty()) {
        QFont title = YQPrintText::pageFont(baseFont);
        title.setPixelSize(16);
        page.cells.push_back(YQPrintCellView::cellViewWithFrame(
            QRectF(r.x(), r.y() - kTitleHeight, r.width(), kTitleHeight), titleString, title));
    }
    QStringList notes;
    if (!columnsNote.isEmpty())
        notes << columnsNote;
    if (!sumNote.isEmpty() && std::any_of(page.rows().cbegin(), page.rows().cend(), [](const YQPrintRowView& row) {
            return isSummary(row.values);
        }))
        notes << sumNote;
    if (!notes.isEmpty())
        page.cells.push_back(YQPrintCellView::cellViewWithFrame(
            QRectF(r.x(), page.frame().height() - 34, r.width() - kPageNumberWidth, 28), notes.join(QLatin1Char('\n')),
            YQPrintText::pageFont(baseFont)));
    QString number = lc(QStringLiteral("report.page"));
    number.replace(QStringLiteral("%@"), QString::number(page.index() + 1));
    page.cells.push_back(YQPrintCellView::cellViewWithFrame(QRectF(r.x(), page.frame().height() - 30, r.width(), 20),
                                                            number, YQPrintText::pageFont(baseFont),
                                                            YQPrintColumn::Right));
    for (const YQPrintRowView& row : page.rows()) {
        if (isSummary(row.values))
            continue;
        YQPrintFrameView rule;
        rule.frame = QRectF(row.frame.x(), row.frame.bottom(), row.frame.width(), 0.2);
        rule.lineWidth = 0.2;
        rule.frameColor = QColor(128, 128, 128);
        page.frames.push_back(rule);
    }
}
