#pragma once

#include "export/ExportRows.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class DocumentSchema;

// The semicolon-separated table of an export ("Tabrino.csv"): a byte-order mark, the titles of the
// visible columns, then one line per document with the values of those columns. Every field is
// quoted. Text that a spreadsheet program would take for a formula (beginning with =, +, -, @, a
// tab or a carriage return) is written with a leading apostrophe; amounts stay numbers.
class CsvExport
{
public:
    explicit CsvExport(ExportRows rows) : m_rows(std::move(rows)) {}

    static QByteArray makeCSVLineOfArray(const QVariantList& values);
    // Writes the file; false when it cannot be written.
    bool exportCSVForPositions(const QList<DocumentSchema*>& documents, const QString& path) const;

private:
    ExportRows m_rows;
};
