#pragma once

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
    CsvExport(QVariantList columns, bool sign) : m_columns(std::move(columns)), m_sign(sign) {}

    // Titles of the visible columns in their order.
    QStringList localizedHeaders() const;
    // The document's values of the visible columns in their order (dates as short-date text).
    QVariantList valuesForDocumentSchema(const DocumentSchema& document) const;
    static QByteArray makeCSVLineOfArray(const QVariantList& values);
    // Writes the file; false when it cannot be written.
    bool exportCSVForPositions(const QList<DocumentSchema*>& documents, const QString& path) const;

private:
    QVariantList m_columns;
    bool m_sign;
};
