#pragma once

#include "print/YQPrintDocumentSection.h"

#include <QFont>
#include <QString>
#include <QVariantMap>

// The table section of the report: a title on the first page, a bold header row on every page,
// striped document rows with a hairline under each, a bold sum row, the page number in the bottom
// margin, and rows no taller than 160 points (a longer cell is cut at the row's edge).
class QYPrintDocumentSectionDefault : public YQPrintDocumentSection
{
public:
    static constexpr double kTitleHeight = 30;
    static constexpr double kMaximumRowHeight = 160;
    // Room kept for the page number beside the notes of the bottom margin.
    static constexpr double kPageNumberWidth = 60;

    QFont baseFont;
    QString titleString;
    // "type" → "header", then column identifier → column title.
    QVariantMap headers;
    // Said in the bottom margin: on every page, which columns found no room; on the page of the
    // sum row, what the sums leave out.
    QString columnsNote;
    QString sumNote;

    static bool isSummary(const QVariantMap& row);
    static bool isHeader(const QVariantMap& row);

    YQPrintMargins pageMarginsForPageIndex(const YQPrintDocument& document, qsizetype pageIndex) const override;
    std::optional<QVariantMap> headersForPageIndex(const YQPrintDocument& document, qsizetype pageIndex) const override;
    std::optional<QList<YQPrintColumn>> headerColumnsForPageIndex(const YQPrintDocument& document,
                                                                  qsizetype pageIndex) const override;
    std::optional<QList<YQPrintColumn>> columnsForValues(const YQPrintDocument& document, QVariantMap& values,
                                                         const YQPrintPageView& page) const override;
    double heightForRowView(const YQPrintDocument& document, const YQPrintRowView& row) const override;
    void didAddRowView(const YQPrintDocument& document, YQPrintRowView& row) const override;
    void didAddPageView(const YQPrintDocument& document, YQPrintPageView& page) override;

private:
    QFont bold(const std::optional<QFont>& font) const;
};
