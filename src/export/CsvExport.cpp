#include "export/CsvExport.h"

#include "foundation/Decimal.h"
#include "foundation/QYDecimalTransformer.h"
#include "foundation/QYShortDateTransformer.h"

#include <QDateTime>
#include <QSaveFile>
#include <QUrl>

namespace {

// Whether a spreadsheet program would run the text as a formula: it begins with "=" or "@" (or a
// tab or carriage return before one), or with signs before something a formula goes on with (a
// name, a number, a bracket, a reference). "-", "--.pdf" or "- notes" are plain text to it.
bool looksLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r')
        return true;
    if (first != u'+' && first != u'-')
        return false;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return false;
    const QChar next = text[i];
    if (next == u'.')
        return i + 1 < text.size() && text[i + 1].isDigit();
    return next.isLetterOrNumber() || QStringLiteral("($\"'=@_#").contains(next);
}

QString fieldText(const QVariant& value, bool guard)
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
    if (guard && looksLikeFormula(text))
        text.prepend(QLatin1Char('\''));
    return text;
}

} // namespace

QByteArray CsvExport::makeCSVLineOfArray(const QVariantList& values, const QList<qsizetype>& verbatim)
{
    QStringList fields;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QString text = fieldText(values[i], !verbatim.contains(i));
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
    // The export file names name the files beside the table: they stay as the files are named.
    QList<qsizetype> verbatim;
    qsizetype position = 0;
    for (const QVariant& column : m_rows.columns()) {
        if (ExportRows::isHidden(column))
            continue;
        if (column.toMap().value(QStringLiteral("id")).toString() == u"filename")
            verbatim << position;
        ++position;
    }
    for (const DocumentSchema* document : documents)
        bytes += makeCSVLineOfArray(m_rows.valuesForDocumentSchema(*document), verbatim);
    // The finished file or none: never half a table where the user looks for it.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
