#include "export/ExportRows.h"

#include "export/ExportColumns.h"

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
    QVariantMap row = ExportColumns::valuesForDocumentSchema(document, m_sign);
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
