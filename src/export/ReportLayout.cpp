#include "export/ReportLayout.h"

#include "export/ExportColumns.h"
#include "export/QYPrintDocumentSectionDefault.h"

#include "print/YQPrintPaper.h"
#include "print/YQPrintText.h"

#include "model/DocumentSchema.h"

#include "foundation/QYAmountTransformer.h"
#include "foundation/QYExchangeTransformer.h"
#include "foundation/QYShortDateTransformer.h"
#include "foundation/ShownText.h"

namespace {

// Characters of one cell a page can show; a longer text (a megabyte of title from outside) is cut,
// so that laying it out does not hold the report for minutes.
constexpr qsizetype kMaxCellLength = 1000;

QVariant shown(const QString& key, const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return ShownText::shortened(value.toString(), kMaxCellLength);
    if (value.typeId() == qMetaTypeId<Decimal>()) {
        if (key == QStringLiteral("exchangeRate"))
            return ValueTransformer::transformedValue<QYExchangeTransformer>(value);
        return ValueTransformer::transformedValue<QYAmountTransformer>(value);
    }
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return ValueTransformer::transformedValue<QYShortDateTransformer>(value);
    return value;
}

QVariant amountText(const Decimal& sum)
{
    return ValueTransformer::transformedValue<QYAmountTransformer>(QVariant::fromValue(sum));
}

} // namespace

QFont ReportLayout::baseFont()
{
    return YQPrintText::pageFont(QStringLiteral("Helvetica Neue"), 8);
}

YQPrintColumn ReportLayout::makeColumn(const QString& identifier)
{
    YQPrintColumn column = YQPrintColumn::columnWithIdentifier(identifier);
    column.font = baseFont();
    column.textColor = Qt::black;
    return column;
}

ReportLayout::Sums ReportLayout::sums(const QList<DocumentSchema*>& documents)
{
    Sums sums;
    for (const DocumentSchema* document : documents) {
        sums.taxNorm += document->signedTaxNormalized().value_or(Decimal());
        sums.netNorm += document->signedNetNormalized().value_or(Decimal());
        sums.amount += document->signedAmountNormalized().value_or(Decimal());
    }
    return sums;
}

std::shared_ptr<QYPrintDocumentSectionDefault> ReportLayout::section(const QList<DocumentSchema*>& documents,
                                                                     const ReportSettings& settings,
                                                                     const YQPrintPaper& paper)
{
    QVariantMap headers{{QStringLiteral("type"), QStringLiteral("header")}};
    QList<YQPrintColumn> columns;
    for (const QVariant& entry : settings.columns) {
        const QVariantMap column = entry.toMap();
        if (column.value(QStringLiteral("hidden")).toBool())
            continue;
        const QString id = column.value(QStringLiteral("id")).toString();
        headers.insert(id, shown(id, column.value(QStringLiteral("title"))));
        YQPrintColumn printed = makeColumn(id);
        printed.width = column.value(QStringLiteral("fixed")).toBool() ? 70 : 0;
        printed.textAlignment = column.value(QStringLiteral("align")).toInt();
        columns << printed;
    }
    QList<QVariantMap> rows;
    rows.reserve(documents.size() + 1);
    for (const DocumentSchema* document : documents) {
        QVariantMap row = ExportColumns::valuesForDocumentSchema(*document, settings.showSign);
        for (auto it = row.begin(); it != row.end(); ++it)
            *it = shown(it.key(), *it);
        rows << row;
    }
    if (settings.showSum) {
        const Sums total = sums(documents);
        rows << QVariantMap{{QStringLiteral("summary"), true},
                            {QStringLiteral("taxNorm"), amountText(total.taxNorm)},
                            {QStringLiteral("netNorm"), amountText(total.netNorm)},
                            {QStringLiteral("amount"), amountText(total.amount)}};
    }
    auto section = std::make_shared<QYPrintDocumentSectionDefault>();
    section->baseFont = baseFont();
    section->titleString = ShownText::shortened(settings.titleString, ShownText::kMaxTitleLength);
    section->headers = headers;
    section->setColumnMargins(YQPrintMargins::margins(2));
    section->setColumns(columns);
    section->values = std::move(rows);
    section->pageMargins = YQPrintMargins::marginsWithTop(20, 20, 40, 40);
    section->pageSize = settings.showLandscape ? paper.landscapeSize() : paper.size();
    return section;
}
