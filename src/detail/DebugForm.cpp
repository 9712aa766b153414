#include "detail/DebugForm.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

namespace {

QVariant orNull(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? value : QVariant::fromValue(nullptr);
}

// "2024-01-31 23:00:00 +0000"; "" for none.
QString dateDescription(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")
                          : QString();
}

QVariant jsonObject(const QByteArray& data)
{
    if (data.isEmpty())
        return QVariant::fromValue(nullptr);
    const JsonResult<QVariant> parsed = parseJson(data);
    if (!parsed || parsed->metaType() != QMetaType::fromType<QVariantMap>())
        return QVariant::fromValue(nullptr);
    return *parsed;
}

} // namespace

QVariantMap DebugForm::dictionary(const DocumentSchema& d)
{
    const auto stored = [&](const char* key) { return orNull(d.primitiveValue(QString::fromLatin1(key))); };
    return {
        {QStringLiteral("_id"), orNull(d.uid())},
        {QStringLiteral("_deleted"), stored("deleted_")},
        {QStringLiteral("credit"), stored("credit")},
        {QStringLiteral("title"), stored("title")},
        {QStringLiteral("date"), dateDescription(d.dateValue(attr::date))},
        {QStringLiteral("doctype"), stored("doctype")},
        {QStringLiteral("amount"), stored("amount")},
        {QStringLiteral("gross"), stored("gross")},
        {QStringLiteral("paymentDate"), dateDescription(d.dateValue(attr::paymentDate))},
        {QStringLiteral("iban"), stored("iban")},
        {QStringLiteral("currency"), stored("currencyCode")},
        {QStringLiteral("tags"), jsonObject(d.dataValue(attr::tagsJson))},
        {QStringLiteral("taxDetails"), jsonObject(d.dataValue(attr::taxDetailsJson))},
        {QStringLiteral("notes"), stored("notes")},
        {QStringLiteral("category"), stored("category")},
        {QStringLiteral("contact"), stored("contact")},
        {QStringLiteral("asset"), orNull(d.zqAsset())},
        {QStringLiteral("assetOriginal"), orNull(d.zqAssetOriginal())},
        {QStringLiteral("source"), stored("urlString")},
        {QStringLiteral("archived"), stored("archived")},
        {QStringLiteral("X1_token"), stored("metaData")},
        {QStringLiteral("X2_text"), stored("content")},
    };
}

QString DebugForm::text(const DocumentSchema* document)
{
    if (!document)
        return {};
    return QString::fromUtf8(jsonPrettyData(dictionary(*document)));
}

QStringList DebugForm::observedKeys()
{
    return {QStringLiteral("deleted_"),    QStringLiteral("uid"),
            QStringLiteral("title"),       QStringLiteral("doctype"),
            QStringLiteral("credit"),      QStringLiteral("amount"),
            QStringLiteral("gross"),       QStringLiteral("asset"),
            QStringLiteral("date"),        QStringLiteral("dateCreated"),
            QStringLiteral("dateUpdated"), QStringLiteral("archived"),
            QStringLiteral("tagsJson"),    QStringLiteral("taxDetailsJson"),
            QStringLiteral("notes"),       QStringLiteral("category"),
            QStringLiteral("contact"),     QStringLiteral("paymentDate"),
            QStringLiteral("iban"),        QStringLiteral("currencyCode"),
            QStringLiteral("metaData"),    QStringLiteral("content")};
}
