#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class DocumentSchema;

// The rows of the tabular exports: the visible columns of the export's configuration in their
// order, and one document's values in those columns (dates as short-date text).
class ExportRows
{
public:
    ExportRows(QVariantList columns, bool sign) : m_columns(std::move(columns)), m_sign(sign) {}

    const QVariantList& columns() const { return m_columns; }
    QStringList localizedHeaders() const;
    QVariantList valuesForDocumentSchema(const DocumentSchema& document) const;
    static bool isHidden(const QVariant& column);

private:
    QVariantList m_columns;
    bool m_sign;
};
