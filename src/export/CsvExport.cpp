#include "export/CsvExport.h"

#include "foundation/Decimal.h"
#include "foundation/QYDecimalTransformer.h"
#include "foundation/QYShortDateTransformer.h"

#include <QDateTime>
#include <QSaveFile>
#include <QUrl>

namespace {

QString fieldText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return QYShortDateTransformer().transformedValue(value).toString();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return QYDecimalTransformer().transformedValue(value).toString();
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromUtf8(value.toByteArray());
    if (value.metaType() == QMetaType::fromType<QUrl>())
        return value.toUrl().toString();
    QString text = value.toString();
    // A spreadsheet program runs a cell that begins like a formula.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    return text;
}

} // namespace

QByteArray CsvExport::makeCSVLineOfArray(const QVariantList& values)
{
    QStringList fields;
    for (const QVariant& value : values) {
        QString text = fieldText(value);
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        fields << QLatin1Char('"') + text + QLatin1Char('"');
    }
    return fields.join(QLatin1Char(';')).toUtf8() + '\n';
}

bool CsvExport::exportCSVForPositions(const QList<DocumentSchema*>& documents, const QString& path) const
{
    QByteArray bytes("\xEF\xBB\xBF");
    QVariantList headers;
    for (const QString& title : m_rows.localizedHeaders())
        headers << title;
    bytes += makeCSVLineOfArray(headers);
    for (const DocumentSchema* document : documents)
        bytes += makeCSVLineOfArray(m_rows.valuesForDocumentSchema(*document));
    // The finished file or none: never half a table where the user looks for it.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
