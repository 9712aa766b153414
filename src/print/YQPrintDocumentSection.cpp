#include "print/YQPrintDocumentSection.h"

#include "print/YQPrintPageView.h"
#include "print/YQPrintPaper.h"
#include "print/YQPrintRowView.h"

YQPrintDocumentSection::YQPrintDocumentSection() : pageSize(YQPrintPaper::defaultPaper().size())
{
}

YQPrintDocumentSection::~YQPrintDocumentSection() = default;

void YQPrintDocumentSection::setColumns(QList<YQPrintColumn> columns)
{
    const auto margins = std::make_shared<const YQPrintMargins>(columnMargins());
    for (YQPrintColumn& column : columns)
        if (!column.margins)
            column.margins = margins;
    m_columns = std::move(columns);
}

void YQPrintDocumentSection::setValuesDictionary(const QVariantMap& columnsOfValues)
{
    qsizetype count = 0;
    for (const QVariant& value : columnsOfValues)
        if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
            count = std::max(count, value.toList().size());
    QList<QVariantMap> rows(count);
    for (auto it = columnsOfValues.constBegin(); it != columnsOfValues.constEnd(); ++it) {
        if (it->typeId() != QMetaType::QVariantList && it->typeId() != QMetaType::QStringList)
            continue;
        const QVariantList list = it->toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            rows[i].insert(it.key(), list[i]);
    }
    values = std::move(rows);
}

QRectF YQPrintDocumentSection::innerRect() const
{
    return QRectF(pageMargins.left, pageMargins.top, pageSize.width() - pageMargins.left - pageMargins.right,
                  pageSize.height() - pageMargins.top - pageMargins.bottom);
}

YQPrintMargins YQPrintDocumentSection::pageMarginsForPageIndex(const YQPrintDocument&, qsizetype) const
{
    return pageMargins;
}

void YQPrintDocumentSection::didAddPageView(const YQPrintDocument&, YQPrintPageView&)
{
}
void YQPrintDocumentSection::willAddRowView(const YQPrintDocument&, YQPrintRowView&) const
{
}
void YQPrintDocumentSection::didAddRowView(const YQPrintDocument&, YQPrintRowView&) const
{
}
void YQPrintDocumentSection::didRejectRowView(const YQPrintDocument&, const YQPrintRowView&) const
{
}

double YQPrintDocumentSection::heightForRowView(const YQPrintDocument&, const YQPrintRowView& row) const
{
    return row.frame.height();
}

std::optional<QList<YQPrintColumn>> YQPrintDocumentSection::columnsForValues(const YQPrintDocument&, QVariantMap&,
                                                                             const YQPrintPageView&) const
{
    return std::nullopt;
}

bool YQPrintDocumentSection::shouldInsertPageBreakBeforeValues(const YQPrintDocument&, const QVariantMap&,
                                                               const YQPrintPageView&) const
{
    return false;
}

bool YQPrintDocumentSection::shouldInsertPageBreakAfterValues(const YQPrintDocument&, const QVariantMap&,
                                                              const YQPrintPageView&) const
{
    return false;
}

std::optional<QList<YQPrintColumn>> YQPrintDocumentSection::headerColumnsForPageIndex(const YQPrintDocument&,
                                                                                      qsizetype) const
{
    return std::nullopt;
}

std::optional<QVariantMap> YQPrintDocumentSection::headersForPageIndex(const YQPrintDocument&, qsizetype) const
{
    return std::nullopt;
}

void YQPrintDocumentSection::didFinishRenderingPages(const YQPrintDocument&,
                                                     const QList<std::shared_ptr<YQPrintPageView>>&)
{
}
