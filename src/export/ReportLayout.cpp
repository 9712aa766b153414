#include "export/ReportLayout.h"

#include "export/ExportColumns.h"
#include "export/QYPrintDocumentSectionDefault.h"

#include "print/YQPrintPaper.h"
#include "print/YQPrintText.h"

#include "model/DocumentSchema.h"

#include "foundation/DecimalUtils.h"
#include "foundation/Localization.h"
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

QFont ReportLayout::baseFont(int size)
{
    return YQPrintText::pageFont(QStringLiteral("Helvetica Neue"), size);
}

YQPrintColumn ReportLayout::makeColumn(const QString& identifier, int fontSize)
{
    YQPrintColumn column = YQPrintColumn::columnWithIdentifier(identifier);
    column.font = baseFont(fontSize);
    column.textColor = Qt::black;
    return column;
}

ReportLayout::Sums ReportLayout::sums(const QList<DocumentSchema*>& documents, bool sign)
{
    Sums sums;
    for (const DocumentSchema* document : documents) {
        const QString currency = document->defaultCurrencyCode();
        const auto add = [&](Decimal& sum, const std::optional<Decimal>& value) {
            if (value && !value->isNaN())
                sum += mura::roundedToCurrency(*value, currency);
        };
        add(sums.taxNorm, sign ? document->signedTaxNormalized() : document->taxNormalized());
        add(sums.netNorm, sign ? document->signedNetNormalized() : document->netNormalized());
        add(sums.amount, sign ? document->signedAmountNormalized() : document->amountNormalized());
        if (document->lacksExchangeRate())
            ++sums.withoutRate;
    }
    return sums;
}

ReportLayout::Fit ReportLayout::fit(const QList<QVariantMap>& visible, const YQPrintPaper& paper, bool landscape,
                                    const YQPrintMargins& margins)
{
    const auto isFixed = [](const QVariantMap& column) { return column.value(QStringLiteral("fixed")).toBool(); };
    // The width the columns need at a font size.
    const auto needed = [&](const QList<QVariantMap>& columns, int fontSize) {
        double width = 0;
        for (const QVariantMap& column : columns)
            width += isFixed(column) ? kFixedWidth : kFlexibleMinimum;
        return width * fontSize / kFontSize;
    };
    const auto room = [&](const QSizeF& size) { return size.width() - margins.left - margins.right; };
    QList<QSizeF> sizes;
    if (!landscape)
        sizes << paper.size();
    sizes << paper.landscapeSize();
    Fit fit;
    fit.columns = visible;
    // The chosen orientation at the base font, then landscape, then smaller fonts in landscape.
    for (const QSizeF& size : std::as_const(sizes)) {
        if (needed(visible, kFontSize) <= room(size)) {
            fit.pageSize = size;
            return fit;
        }
    }
    fit.pageSize = sizes.last();
    for (int fontSize = kFontSize - 1; fontSize >= kSmallestFontSize; --fontSize) {
        if (needed(visible, fontSize) <= room(fit.pageSize)) {
            fit.fontSize = fontSize;
            return fit;
        }
    }
    // Nothing helps: the last columns go, and are named.
    fit.fontSize = kSmallestFontSize;
    while (fit.columns.size() > 1 && needed(fit.columns, fit.fontSize) > room(fit.pageSize))
        fit.notShown.prepend(fit.columns.takeLast().value(QStringLiteral("title")).toString());
    return fit;
}

std::shared_ptr<QYPrintDocumentSectionDefault> ReportLayout::section(const QList<DocumentSchema*>& documents,
                                                                     const ReportSettings& settings,
                                                                     const YQPrintPaper& paper)
{
    const YQPrintMargins margins = YQPrintMargins::marginsWithTop(20, 20, 40, 40);
    QList<QVariantMap> visible;
    for (const QVariant& entry : settings.columns) {
        const QVariantMap column = entry.toMap();
        if (!column.value(QStringLiteral("hidden")).toBool())
            visible << column;
    }
    const Fit placed = fit(visible, paper, settings.showLandscape, margins);
    const double scale = double(placed.fontSize) / kFontSize;
    QVariantMap headers{{QStringLiteral("type"), QStringLiteral("header")}};
    QList<YQPrintColumn> columns;
    for (const QVariantMap& column : placed.columns) {
        const QString id = column.value(QStringLiteral("id")).toString();
        headers.insert(id, shown(id, column.value(QStringLiteral("title"))));
        YQPrintColumn printed = makeColumn(id, placed.fontSize);
        printed.width = column.value(QStringLiteral("fixed")).toBool() ? kFixedWidth * scale : 0;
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
    auto section = std::make_shared<QYPrintDocumentSectionDefault>();
    if (settings.showSum) {
        // The sums of what the rows show, with their sign.
        const Sums total = sums(documents, settings.showSign);
        rows << QVariantMap{{QStringLiteral("summary"), true},
                            {QStringLiteral("taxNorm"), amountText(total.taxNorm)},
                            {QStringLiteral("netNorm"), amountText(total.netNorm)},
                            {QStringLiteral("amount"), amountText(total.amount)}};
        if (total.withoutRate > 0)
            section->sumNote = lc(QStringLiteral("export.sum.withoutRate"))
                                   .replace(QStringLiteral("%@"), QString::number(total.withoutRate));
    }
    if (!placed.notShown.isEmpty())
        section->columnsNote = lc(QStringLiteral("report.columnsNotShown"))
                                   .replace(QStringLiteral("%@"), placed.notShown.join(QStringLiteral(", ")));
    section->baseFont = baseFont(placed.fontSize);
    section->titleString = ShownText::shortened(settings.titleString, ShownText::kMaxTitleLength);
    section->headers = headers;
    section->setColumnMargins(YQPrintMargins::margins(2));
    section->setColumns(columns);
    section->values = std::move(rows);
    section->pageMargins = margins;
    section->pageSize = placed.pageSize;
    return section;
}
