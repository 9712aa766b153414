#include "export/ExportRows.h"

#include "export/ExportColumns.h"

#include "model/DocumentSchema.h"

#include "foundation/QYShortDateTransformer.h"

#include <QDateTime>

bool ExportRows::isHidden(const QVariant& column)
{
    return column.toMap().value(QStringLiteral("hidden")).toBool();
}

QStringList ExportRows::localizedHeaders() const
{
    QStringList headers;
    for (const QVariant& column : m_columns) {
        if (!isHidden(column))
            headers << column.toMap().value(QStringLiteral("title")).toString();
    }
    return headers;
}

QVariantList ExportRows::valuesForDocumentSchema(const DocumentSchema& document) const
{
    auto found = m_made->rows.constFind(&document);
    if (found == m_made->rows.cend())
        found = m_made->rows.insert(&document, makeRow(document));
    return *found;
}

QVariantList ExportRows::makeRow(const DocumentSchema& document) const
{
    // The library's rates are read once for all its documents.
    if (m_made->ratesOf != document.managedObjectContext() || !m_made->ratesOf) {
        m_made->ratesOf = document.managedObjectContext();
        m_made->libraryRates = ExportColumns::libraryTaxRates(document);
    }
    QVariantMap row = ExportColumns::valuesForDocumentSchema(document, m_sign, m_made->libraryRates);
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it->metaType() == QMetaType::fromType<QDateTime>())
            *it = QYShortDateTransformer().transformedValue(*it);
    }
    QVariantList values;
    for (const QVariant& column : m_columns) {
        if (!isHidden(column))
            values << row.value(column.toMap().value(QStringLiteral("id")).toString(), QString());
    }
    return values;
}
