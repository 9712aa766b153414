// The JSON form of a document: the exchange format of the pasteboard, exports and scripts.
#include "model/DocumentSchema.h"

#include "foundation/ContentTypes.h"
#include "foundation/DateUtils.h"
#include "foundation/DecimalUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/JsonWriter.h"
#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/LibraryServices.h"
#include "model/SyncServices.h"
#include "model/TagSchema.h"

namespace {

QString jsonDateString(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QVariant jsonDayString(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    return jsonDateString(mura::dayTabrino(date));
}

QVariant decimalText(const std::optional<Decimal>& value)
{
    if (!value || value->isNaN())
        return {};
    return value->toString();
}

QVariant optionalText(const QString& text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant optionalFlag(const std::optional<bool>& flag)
{
    return flag ? QVariant(*flag) : QVariant();
}

QString assetURL(const QString& uid, bool original)
{
    auto services = libraryServices();
    LibraryServices::Library* library = services ? services->currentLibrary() : nullptr;
    return library ? library->assetURL(uid, original) : LibraryServices::plainAssetURL(0, uid, original);
}

QVariant assetJSONObject(const QString& uid, const QString& reference, bool original)
{
    if (reference.isNull())
        return {};
    auto sync = syncServices();
    const std::optional<AssetReferenceParts> parts = sync ? sync->assetInfoFromAssetUrl(reference) : std::nullopt;
    if (!parts)
        return {};
    QString uti = utiForMIME(parts->type);
    if (uti.isEmpty())
        uti = ContentTypes::kData;
    QString extension = filenameExtensionForUTI(uti);
    if (extension.isEmpty())
        extension = QStringLiteral("data");
    const QString url = assetURL(uid, original);
    QVariantMap object{
        {QStringLiteral("ext"), extension},        {QStringLiteral("uti"), uti}, {QStringLiteral("type"), parts->type},
        {QStringLiteral("sha1"), parts->checksum}, {QStringLiteral("url"), url}, {QStringLiteral("size"), parts->size},
    };
    const QUrl file = DocumentSchema::fileURLForAssetUrl(reference);
    if (!file.isEmpty()) {
        object.insert(QStringLiteral("fileurl"), file.toString(QUrl::FullyEncoded));
        object.insert(QStringLiteral("path"), file.toLocalFile());
    }
    return object;
}

} // namespace

QVariantMap DocumentSchema::toJSONObject() const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString exportFileName = promisedFileName();
    const QString id = uid().isEmpty() ? zqUUID() : uid();

    QVariantList tags;
    for (const TagSchema* tag : zqTags())
        tags.append(tag->toJSONObject());

    QVariantList taxDetails;
    for (const TaxDetail& detail : zqTaxDetailsList())
        taxDetails.append(QVariantMap{{QStringLiteral("percent"), Decimal::fromDouble(detail.percent()).toString()},
                                      {QStringLiteral("value"), mura::twoDigits(detail.amount()).toString()}});

    const ContactSchema* contact = zqContact();
    const CategorySchema* category = zqCategory();
    const QDateTime created = dateValue(attr::dateCreated);

    QVariantMap object{
        {QStringLiteral("id"), id},
        {QStringLiteral("isConfirmed"), optionalFlag(flagValue(attr::confirmed))},
        {QStringLiteral("isPaid"), dateValue(attr::paymentDate).isValid()},
        {QStringLiteral("isMarked"), optionalFlag(flagValue(attr::star))},
        {QStringLiteral("isCredit"), optionalFlag(flagValue(attr::credit))},
        {QStringLiteral("isDocument"), zqIsDocument()},
        {QStringLiteral("doctype"), optionalText(stringValue(attr::doctype))},
        {QStringLiteral("title"), optionalText(title())},
        {QStringLiteral("reference"), optionalText(stringValue(attr::name))},
        {QStringLiteral("notes"), optionalText(stringValue(attr::notes))},
        {QStringLiteral("text"), optionalText(stringValue(attr::content))},
        {QStringLiteral("category"), category ? QVariant(category->toJSONObject()) : QVariant()},
        {QStringLiteral("contact"), contact ? QVariant(contact->toJSONObject()) : QVariant()},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("date"), jsonDayString(dateValue(attr::date))},
        {QStringLiteral("datePayment"), jsonDayString(dateValue(attr::paymentDate))},
        {QStringLiteral("dateAdded"), jsonDateString(created.isValid() ? created : now)},
        {QStringLiteral("amounts"),
         QVariantMap{{QStringLiteral("net"), decimalText(netNormalized())},
                     {QStringLiteral("gross"), decimalText(amountNormalized())},
                     {QStringLiteral("tax"), decimalText(taxNormalized())},
                     {QStringLiteral("currency"), defaultCurrencyCode()},
                     {QStringLiteral("exchangeRate"), decimalText(decimalValue(attr::exchangeRate))}}},
        {QStringLiteral("amountsOriginal"),
         QVariantMap{{QStringLiteral("net"), decimalText(net())},
                     {QStringLiteral("gross"), decimalText(decimalValue(attr::gross))},
                     {QStringLiteral("tax"), decimalText(decimalValue(attr::tax))},
                     {QStringLiteral("currency"), optionalText(stringValue(attr::currencyCode))},
                     {QStringLiteral("taxDetails"), taxDetails}}},
        {QStringLiteral("iban"), optionalText(stringValue(attr::iban))},
        {QStringLiteral("asset"), assetJSONObject(id, zqAsset(), false)},
        {QStringLiteral("assetOriginal"), assetJSONObject(id, zqAssetOriginal(), true)},
        {QStringLiteral("assetUrl"), optionalText(zqAsset())},
        {QStringLiteral("assetUrlOriginal"), optionalText(zqAssetOriginal())},
        {QStringLiteral("exportFileName"), exportFileName},
    };
    // Drops every entry whose value the record lacks, nested objects included.
    const QVariant compatible = zqJSONCompatible(object);
    return compatible.typeId() == QMetaType::QVariantMap ? compatible.toMap() : QVariantMap();
}

QVariantMap DocumentSchema::toDictionary() const
{
    return toJSONObject();
}
