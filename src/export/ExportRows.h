#pragma once

#include "foundation/Decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class DocumentSchema;
class ManagedObjectContext;

// The rows of the tabular exports: the visible columns of the export's configuration in their
// order, and one document's values in those columns (dates as short-date text). A document's row
// is made once and kept for the copies of these rows (the CSV and the spreadsheet of one export
// show the same rows), so they are meant to live as long as one export.
class ExportRows
{
public:
    ExportRows(QVariantList columns, bool sign)
        : m_columns(std::move(columns)), m_sign(sign), m_made(std::make_shared<Made>())
    {
    }

    const QVariantList& columns() const { return m_columns; }
    QStringList localizedHeaders() const;
    QVariantList valuesForDocumentSchema(const DocumentSchema& document) const;
    static bool isHidden(const QVariant& column);

private:
    struct Made
    {
        const ManagedObjectContext* ratesOf = nullptr;
        QList<Decimal> libraryRates;
        QHash<const DocumentSchema*, QVariantList> rows;
    };
    QVariantList makeRow(const DocumentSchema& document) const;

    QVariantList m_columns;
    bool m_sign;
    std::shared_ptr<Made> m_made;
};
