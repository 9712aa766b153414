#include "import/PasteboardRecords.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"

namespace PasteboardRecords {

namespace {

QString text(const QString& value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QString amount(const std::optional<Decimal>& value)
{
    return value && !value->isNaN() ? value->toString() : QStringLiteral("");
}

QVariant date(const QDateTime& value)
{
    return value.isValid() ? QVariant(value) : QVariant(QStringLiteral(""));
}

QString fileUrl(const DocumentSchema& doc)
{
    const QUrl url = doc.zqAssetFileUrl();
    return url.isEmpty() ? QStringLiteral("") : url.toString();
}

QVariantMap related(const BaseSchema* record)
{
    return {{QStringLiteral("title"), record ? text(record->title()) : QStringLiteral("")},
            {QStringLiteral("uuid"), record ? text(record->uid()) : QStringLiteral("")}};
}

} // namespace

QVariantMap pasteboardRecord(const DocumentSchema& doc)
{
    const ContactSchema* contact = doc.zqContact();
    const CategorySchema* category = doc.zqCategory();
    return {
        {QStringLiteral("provider"), contact ? text(contact->title()) : QStringLiteral("")},
        {QStringLiteral("providerUUID"), contact ? text(contact->uid()) : QStringLiteral("")},
        {QStringLiteral("category"), category ? text(category->title()) : QStringLiteral("")},
        {QStringLiteral("categoryUUID"), category ? text(category->uid()) : QStringLiteral("")},
        {QStringLiteral("amounts"), QVariantMap{{QStringLiteral("gross"), amount(doc.amountNormalized())},
                                                {QStringLiteral("currency"), text(doc.defaultCurrencyCode())}}},
        {QStringLiteral("documentAmounts"),
         QVariantMap{{QStringLiteral("gross"), amount(doc.decimalValue(attr::gross))},
                     {QStringLiteral("tax"), amount(doc.decimalValue(attr::tax))},
                     {QStringLiteral("currency"), text(doc.stringValue(attr::currencyCode))}}},
        {QStringLiteral("date"), date(doc.dateValue(attr::date))},
        {QStringLiteral("note"), text(doc.stringValue(attr::notes))},
        {QStringLiteral("url"), fileUrl(doc)},
        {QStringLiteral("uuid"), doc.uid()},
    };
}

QVariantMap pasteboardRecord2(const DocumentSchema& doc)
{
    QVariantMap taxDetails;
    const QMap<QString, Decimal> details = doc.zqTaxDetailsObject();
    for (auto it = details.constBegin(); it != details.constEnd(); ++it)
        taxDetails.insert(it.key(), QVariant::fromValue(it.value()));
    const QVariantMap original{
        {QStringLiteral("net"), amount(doc.net())},
        {QStringLiteral("gross"), amount(doc.decimalValue(attr::gross))},
        {QStringLiteral("tax"), amount(doc.decimalValue(attr::tax))},
        {QStringLiteral("currency"), text(doc.stringValue(attr::currencyCode))},
        {QStringLiteral("taxDetails"), taxDetails},
    };
    const QDateTime paymentDate = doc.dateValue(attr::paymentDate);
    return {
        {QStringLiteral("provider"), related(doc.zqContact())},
        {QStringLiteral("category"), related(doc.zqCategory())},
        {QStringLiteral("amounts"),
         QVariantMap{{QStringLiteral("net"), amount(doc.netNormalized())},
                     {QStringLiteral("tax"), amount(doc.taxNormalized())},
                     {QStringLiteral("gross"), amount(doc.amountNormalized())},
                     {QStringLiteral("currency"), text(doc.defaultCurrencyCode())},
                     {QStringLiteral("exchangeRate"), amount(doc.decimalValue(attr::exchangeRate))},
                     {QStringLiteral("original"), original}}},
        {QStringLiteral("tags"), QVariant(doc.zqTagsUIDList())},
        {QStringLiteral("payment"),
         QVariantMap{{QStringLiteral("paid"), paymentDate.isValid()}, {QStringLiteral("date"), date(paymentDate)}}},
        {QStringLiteral("reference"), text(doc.stringValue(attr::name))},
        {QStringLiteral("date"), date(doc.dateValue(attr::date))},
        {QStringLiteral("note"), text(doc.stringValue(attr::notes))},
        {QStringLiteral("url"), fileUrl(doc)},
        {QStringLiteral("uuid"), doc.uid()},
    };
}

} // namespace PasteboardRecords
