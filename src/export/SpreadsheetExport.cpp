#include "export/SpreadsheetExport.h"

#include "export/ExportColumns.h"
#include "export/QYXLS.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"

#include "foundation/Decimal.h"
#include "foundation/Localization.h"

#include <QCollator>
#include <QMap>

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

    // The visible columns, and which of them are summed in which currency.
    struct Column
    {
        QString id;
        bool summed = false;
        bool ownCurrency = false; // in each document's own currency, not the library's
        double width = 12;
    };
    QList<Column> columns;
    int currencyColumn = -1;
    for (const QVariant& entry : m_rows.columns()) {
        if (ExportRows::isHidden(entry))
            continue;
        const QVariantMap fields = entry.toMap();
        Column column{fields.value(QStringLiteral("id")).toString(), fields.value(QStringLiteral("sum")).toBool()};
        column.width = 12.0 * std::max(1, fields.value(QStringLiteral("col")).toInt());
        column.ownCurrency = ExportColumns::isInDocumentCurrency(column.id);
        if (column.id == u"currency")
            currencyColumn = int(columns.size());
        columns << column;
    }
    // The sums of the shown (rounded) values: per column, and per column and currency.
    QList<Decimal> sums(columns.size());
    QMap<QString, QList<Decimal>> sumsByCurrency;
    int withoutRate = 0;
    const int first = xls.row();
    for (DocumentSchema* document : documents) {
        const QVariantList values = m_rows.valuesForDocumentSchema(*document);
        const QString currency = document->zqReadCurrencyCode();
        QList<Decimal>& own = sumsByCurrency[currency];
        own.resize(columns.size());
        for (qsizetype i = 0; i < values.size() && i < columns.size(); ++i) {
            if (values[i].metaType() != QMetaType::fromType<Decimal>() || values[i].value<Decimal>().isNaN())
                continue;
            sums[i] += values[i].value<Decimal>();
            own[i] += values[i].value<Decimal>();
        }
        if (document->lacksExchangeRate())
            ++withoutRate;
        xls.writeObjects(values);
    }
    const int last = xls.row() - 1;
    const auto range = [&](int column) {
        char text[64];
        lxw_rowcol_to_range_abs(text, static_cast<lxw_row_t>(first), static_cast<lxw_col_t>(column),
                                static_cast<lxw_row_t>(last), static_cast<lxw_col_t>(column));
        return QString::fromLatin1(text);
    };
    // Amounts of several currencies have no one sum: they are summed per currency below.
    sumsByCurrency.remove(QString());
    const bool oneCurrency = sumsByCurrency.size() <= 1;
    QVariantList totals(columns.size());
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].summed && (oneCurrency || !columns[c].ownCurrency))
            totals[c] = QVariant::fromValue(QYXLSFormula{QStringLiteral("=SUM(%1)").arg(range(c)), sums[c].toDouble()});
    xls.setFormat(sum);
    xls.writeObjects(totals);
    if (!oneCurrency) {
        for (auto it = sumsByCurrency.cbegin(); it != sumsByCurrency.cend(); ++it) {
            QVariantList row(columns.size());
            int label = -1;
            for (int c = 0; c < columns.size(); ++c) {
                if (columns[c].summed && columns[c].ownCurrency) {
                    // A formula where the sheet shows the currencies, else the plain sum.
                    const QString criterion = QStringLiteral("\"%1\"").arg(QString(it.key()).remove(u'"'));
                    row[c] = currencyColumn >= 0 ? QVariant::fromValue(QYXLSFormula{
                                 QStringLiteral("=SUMIF(%1,%2,%3)").arg(range(currencyColumn), criterion, range(c)),
                                 it.value()[c].toDouble()})
                                                 : QVariant::fromValue(it.value()[c]);
                } else if (label < 0 && !columns[c].ownCurrency) {
                    label = c;
                }
            }
            if (label >= 0)
                row[label] = it.key();
            xls.writeObjects(row);
        }
    }
    xls.setFormat(nullptr);
    if (withoutRate > 0) {
        QVariantList note(std::max<qsizetype>(1, columns.size()));
        note[0] =
            lc(QStringLiteral("export.sum.withoutRate")).replace(QStringLiteral("%@"), QString::number(withoutRate));
        xls.writeObjects(note);
    }
    for (int c = 0; c < columns.size(); ++c)
        xls.writeColumn(c, columns[c].width, nullptr);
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
