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
// quoted. Text that a spreadsheet program would run as a formula (beginning with = or @, or with
// signs before a name, number or reference) is written with a leading apostrophe; amounts stay
// numbers, and the export file names stay the names of the exported files.
class CsvExport
{
public:
    explicit CsvExport(ExportRows rows) : m_rows(std::move(rows)) {}

    // One line; the fields at `verbatim` are written as they are, unguarded.
    static QByteArray makeCSVLineOfArray(const QVariantList& values, const QList<qsizetype>& verbatim = {});
    // Writes the file; false when it cannot be written.
    bool exportCSVForPositions(const QList<DocumentSchema*>& documents, const QString& path) const;

private:
    ExportRows m_rows;
};
