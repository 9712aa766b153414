#pragma once

#include "export/ExportRows.h"

#include <QList>
#include <QString>

class DocumentSchema;
class QYXLS;

// The workbook of an export ("Tabrino.xlsx"): per sheet a bold header row, a row per document
// (numbers as numeric cells, texts as text cells) and the sums of the summed columns below; the
// documents on one sheet, or on one sheet per category or per contact.
class SpreadsheetExport
{
public:
    enum class GroupBy { None = 0, Category = 1, Contact = 2 };

    explicit SpreadsheetExport(ExportRows rows) : m_rows(std::move(rows)) {}

    // False when the workbook could not be written.
    bool exportXLSForPositions(const QList<DocumentSchema*>& documents, const QString& path, GroupBy groupBy) const;
    void writePositions(const QList<DocumentSchema*>& documents, QYXLS& xls) const;

private:
    ExportRows m_rows;
};
