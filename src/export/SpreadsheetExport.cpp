#include "export/SpreadsheetExport.h"

#include "export/QYXLS.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"

#include "foundation/Decimal.h"
#include "foundation/Localization.h"

#include <QCollator>

#include <xlsxwriter.h>

namespace {

// The sheets of a grouped workbook: the documents without the record first ("Unassigned"), then
// one sheet per record, by title; documents that name a record that does not exist are on none.
struct Group
{
    QString name;
    QList<DocumentSchema*> documents;
};

QList<Group> groupsOf(const QList<DocumentSchema*>& documents, const QString& attribute,
                      BaseSchema* (*recordOf)(const DocumentSchema&))
{
    Group unassigned{lc(QStringLiteral("Unassigned")), {}};
    QList<BaseSchema*> records;
    for (DocumentSchema* document : documents) {
        if (document->stringValue(attribute).isNull()) {
            unassigned.documents << document;
            continue;
        }
        BaseSchema* record = recordOf(*document);
        if (record && !records.contains(record))
            records << record;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(records.begin(), records.end(),
                     [&](BaseSchema* a, BaseSchema* b) { return collator.compare(a->title(), b->title()) < 0; });
    QList<Group> groups;
    if (!unassigned.documents.isEmpty())
        groups << unassigned;
    for (BaseSchema* record : records) {
        Group group{record->title(), {}};
        for (DocumentSchema* document : documents) {
            if (document->stringValue(attribute) == record->uid())
                group.documents << document;
        }
        groups << group;
    }
    return groups;
}

} // namespace

void SpreadsheetExport::writePositions(const QList<DocumentSchema*>& documents, QYXLS& xls) const
{
    lxw_format* bold = xls.makeFormat();
    format_set_bold(bold);
    lxw_format* sum = xls.makeFormat();
    format_set_num_format(sum, "#,##0.00");
    format_set_bold(sum);

    QVariantList headers;
    for (const QString& title : m_rows.localizedHeaders())
        headers << title;
    xls.setFormat(bold);
    xls.writeObjects(headers);
    xls.setFormat(nullptr);
    // The sums of the numbers in each column, stored with their formulas.
    QList<Decimal> sums;
    for (const DocumentSchema* document : documents) {
        const QVariantList values = m_rows.valuesForDocumentSchema(*document);
        sums.resize(std::max(sums.size(), values.size()));
        for (qsizetype i = 0; i < values.size(); ++i)
            if (values[i].metaType() == QMetaType::fromType<Decimal>() && !values[i].value<Decimal>().isNaN())
                sums[i] += values[i].value<Decimal>();
        xls.writeObjects(values);
    }

    int column = 0;
    for (const QVariant& entry : m_rows.columns()) {
        if (ExportRows::isHidden(entry))
            continue;
        const QVariantMap fields = entry.toMap();
        if (fields.value(QStringLiteral("sum")).toBool()) {
            char range[64];
            lxw_rowcol_to_range_abs(range, 1, static_cast<lxw_col_t>(column), static_cast<lxw_row_t>(xls.row() - 1),
                                    static_cast<lxw_col_t>(column));
            xls.setCol(column);
            xls.writeObject(QVariant::fromValue(QYXLSFormula{QStringLiteral("=SUM(%1)").arg(QLatin1String(range)),
                                                             sums.value(column).toDouble()}),
                            sum);
        }
        xls.writeColumn(column, 12.0 * std::max(1, fields.value(QStringLiteral("col")).toInt()), nullptr);
        ++column;
    }
}

bool SpreadsheetExport::exportXLSForPositions(const QList<DocumentSchema*>& documents, const QString& path,
                                              GroupBy groupBy) const
{
    QYXLS xls(path);
    switch (groupBy) {
    case GroupBy::None: writePositions(documents, xls); break;
    case GroupBy::Category:
    case GroupBy::Contact: {
        const bool byCategory = groupBy == GroupBy::Category;
        const auto groups = byCategory ? groupsOf(documents, QStringLiteral("category"),
                                                  [](const DocumentSchema& d) -> BaseSchema* { return d.zqCategory(); })
                                       : groupsOf(documents, QStringLiteral("contact"),
                                                  [](const DocumentSchema& d) -> BaseSchema* { return d.zqContact(); });
        for (const Group& group : groups) {
            xls.makeWorksheet(group.name);
            writePositions(group.documents, xls);
        }
        break;
    }
    }
    return xls.close();
}
