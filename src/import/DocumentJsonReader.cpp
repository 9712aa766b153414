#include "import/DocumentJsonReader.h"

#include "import/ImportTypes.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"

#include "foundation/DecimalConversion.h"
#include "foundation/DecimalUtils.h"
#include "foundation/FileSystem.h"
#include "foundation/MuraLogger.h"
#include "foundation/ShownText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

namespace {

constexpr qint64 kMaxLocalPdfBytes = 256LL * 1024 * 1024;
// Tags one object may give its document; every new one is a record of the library.
constexpr qsizetype kMaxTags = 128;

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool isBool(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool;
}

bool isMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// A decimal; text that is no number counts as none, never as not-a-number.
std::optional<Decimal> decimalFrom(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const auto number = zqDecimalNumberFromAny(value);
    if (!number || number->isNaN())
        return std::nullopt;
    return number;
}

std::optional<Decimal> moneyFrom(const QVariant& value)
{
    const auto number = decimalFrom(value);
    if (!number)
        return std::nullopt;
    return mura::twoDigits(*number);
}

QVariant decimalVariant(const std::optional<Decimal>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

void applyAmountsOriginal(DocumentSchema& doc, const QVariantMap& amounts)
{
    const QVariant currency = amounts.value(QStringLiteral("currency"));
    doc.setValue(attr::currencyCode, isText(currency) ? currency : QVariant());
    doc.setValue(attr::gross, decimalVariant(moneyFrom(amounts.value(QStringLiteral("gross")))));

    const QVariant details = amounts.value(QStringLiteral("taxDetails"));
    if (isList(details)) {
        const QVariantList list = details.toList();
        // Either every entry is a map, or every entry is a list.
        bool maps = true;
        bool lists = true;
        for (const QVariant& entry : list) {
            maps = maps && isMap(entry);
            lists = lists && isList(entry);
        }
        if (maps || lists) {
            doc.removeAllTaxValues();
            for (const QVariant& entry : list) {
                QVariant percentValue;
                QVariant amountValue;
                if (maps) {
                    percentValue = entry.toMap().value(QStringLiteral("percent"));
                    amountValue = entry.toMap().value(QStringLiteral("value"));
                } else {
                    const QVariantList pair = entry.toList();
                    percentValue = pair.value(0);
                    amountValue = pair.value(1);
                }
                const auto percent = decimalFrom(percentValue);
                if (!percent) {
                    MuraLogger::warning(QStringLiteral("Invalid tax detail percent"));
                    continue;
                }
                const auto amount = moneyFrom(amountValue);
                if (!amount) {
                    MuraLogger::warning(QStringLiteral("Invalid tax detail value"));
                    continue;
                }
                doc.zqSetTaxDetailWithPercent(percent->toDouble(), amount);
            }
            doc.zqTaxUpdateSum();
        }
    }
    if (amounts.contains(QStringLiteral("tax")))
        doc.setValue(attr::tax, decimalVariant(moneyFrom(amounts.value(QStringLiteral("tax")))));
}

void applyAmounts(DocumentSchema& doc, const QVariantMap& amounts)
{
    doc.setValue(attr::exchangeRate, decimalVariant(decimalFrom(amounts.value(QStringLiteral("exchangeRate")))));
    if (!doc.isDefaultCurrency())
        if (const auto gross = moneyFrom(amounts.value(QStringLiteral("gross"))))
            doc.setValue(attr::amount, QVariant::fromValue(*gross));
}

void applyTags(DocumentSchema& doc, const QVariant& value)
{
    if (!isList(value))
        return;
    const QVariantList list = value.toList();
    QStringList titles;
    bool listOfMaps = !list.isEmpty() && isMap(list.first());
    for (const QVariant& entry : list) {
        if (listOfMaps) {
            const QVariant title = entry.toMap().value(QStringLiteral("title"));
            if (isText(title))
                titles.append(title.toString());
        } else if (isText(entry)) {
            titles.append(entry.toString());
        }
    }
    if (titles.size() > kMaxTags) {
        MuraLogger::warning(QStringLiteral("#import %1 tags for ").arg(titles.size()) + doc.uid()
                            + QStringLiteral("; the first %1 are taken").arg(kMaxTags));
        titles.resize(kMaxTags);
    }
    doc.zqTagsSetByString(titles);
}

template <class Record>
void applyRelation(DocumentSchema& doc, const QVariant& value, const QString& key,
                   const std::function<void(const QString&)>& assignTitle)
{
    if (isMap(value)) {
        const QVariantMap map = value.toMap();
        const QVariant id = map.value(QStringLiteral("id"));
        const QVariant title = map.value(QStringLiteral("title"));
        if (isText(id) && BaseSchema::zqGetRecord<Record>(doc.managedObjectContext(), id.toString())) {
            doc.setValue(key, id.toString());
            return;
        }
        if (isText(title))
            assignTitle(title.toString());
    } else if (isText(value)) {
        assignTitle(value.toString());
    }
}

// The PDF named by an asset object's "url" when that is the address of a local regular file
// holding a whole PDF; nothing otherwise (nor is anything fetched from the network).
std::optional<DocumentJsonReader::Asset> localPdfFromJSON(const QVariantMap& object)
{
    const QVariant address = object.value(QStringLiteral("url"));
    if (!isText(address))
        return std::nullopt;
    // A file address, or a plain absolute path as some programs write it.
    const QString text = address.toString();
    const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) {
        MuraLogger::warning(QStringLiteral("#import the PDF address ") + ShownText::shortened(text)
                            + QStringLiteral(" is no local file; not read"));
        return std::nullopt;
    }
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || info.size() > kMaxLocalPdfBytes) {
        MuraLogger::warning(
            QStringLiteral("#import the PDF ") + ShownText::shortened(info.filePath())
            + QStringLiteral(" is no readable file of at most %1 bytes; not read").arg(kMaxLocalPdfBytes));
        return std::nullopt;
    }
    DocumentJsonReader::Asset asset;
    const QVariant name = object.value(QStringLiteral("name"));
    asset.name = isText(name) ? name.toString() : info.fileName();
    asset.mime = QStringLiteral("application/pdf");
    const FileResult<void> read = FileSystem::local()->readFile(info.filePath(), kMaxLocalPdfBytes, asset.data);
    if (!read.ok() || !ImportTypes::isCompletePDF(asset.data)) {
        MuraLogger::warning(QStringLiteral("#import the file named by an asset is no readable PDF; not read"));
        return std::nullopt;
    }
    return asset;
}

} // namespace

std::optional<QDateTime> DocumentJsonReader::dateFromJSONValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (!isText(value))
        return std::nullopt;
    const QString text = value.toString().trimmed();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    if (date.timeSpec() == Qt::LocalTime && !text.contains(QLatin1Char('T')))
        date.setTimeSpec(Qt::UTC);
    return date.toUTC();
}

std::optional<DocumentJsonReader::Asset> DocumentJsonReader::assetFromJSON(const QVariantMap& object, bool trusted)
{
    Asset asset;
    const QVariant name = object.value(QStringLiteral("name"));
    asset.name = isText(name) ? name.toString() : QStringLiteral("unnamed");
    const QVariant mime = object.value(QStringLiteral("mime"));
    const QVariant uti = object.value(QStringLiteral("uti"));
    if (isText(mime))
        asset.mime = mime.toString();
    else if (isText(uti))
        asset.mime = ImportTypes::mimeForType(uti.toString());

    const QVariant data = object.value(QStringLiteral("data"));
    if (data.typeId() == QMetaType::QByteArray)
        asset.data = data.toByteArray();
    else if (isText(data))
        asset.data = QByteArray::fromBase64(data.toString().toLatin1());
    // Files named by the object are read only for the program's own records: an object from
    // outside must not make the program copy a file of the user's into the library.
    if (asset.data.isEmpty() && trusted) {
        for (const QString& key : {QStringLiteral("fileurl"), QStringLiteral("path")}) {
            const QVariant source = object.value(key);
            if (!isText(source))
                continue;
            const QString path = key == u"path" ? source.toString() : QUrl(source.toString()).toLocalFile();
            QFile file(path);
            if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
                asset.data = file.readAll();
            if (!asset.data.isEmpty())
                break;
        }
    }
    if (asset.data.isEmpty()) {
        MuraLogger::warning(QStringLiteral("No asset data found for ") + asset.name);
        return std::nullopt;
    }
    return asset;
}

void DocumentJsonReader::fromJSONObject(DocumentSchema& doc, const QVariantMap& input, Options options)
{
    QVariantMap object = input;
    if (options.isDuplicate) {
        const QVariant skip = object.value(QStringLiteral("onDuplicateSkip"));
        if (isBool(skip) && skip.toBool())
            return;
        const QVariant unarchive = object.value(QStringLiteral("onDuplicateUnarchive"));
        // Taken out of the archive, never back from the bin: an import does not undo a deletion.
        if (!(isBool(unarchive) && !unarchive.toBool()) && doc.zqIsArchived() && !doc.zqIsDeleted()) {
            doc.setZqIsArchived(false);
            doc.setValue(attr::statusCode, 333);
        }
        const QVariant flag = object.value(QStringLiteral("onDuplicateFlag"));
        if (!(isBool(flag) && !flag.toBool()))
            doc.setValue(attr::statusCode, 333);
        const QVariant include = object.value(QStringLiteral("onDuplicateIncludeKeys"));
        if (isList(include)) {
            QVariantMap kept;
            const QStringList keys = include.toStringList();
            for (const QString& key : keys)
                if (object.contains(key))
                    kept.insert(key, object.value(key));
            object = kept;
        }
        const QVariant exclude = object.value(QStringLiteral("onDuplicateExludeKeys"));
        if (isList(exclude))
            for (const QString& key : exclude.toStringList())
                object.remove(key);
    }

    auto text = [&](const QString& jsonKey, const QString& key) {
        const QVariant value = object.value(jsonKey);
        if (isText(value))
            doc.setValue(key, value.toString());
    };
    auto flag = [&](const QString& jsonKey, const QString& key) {
        const QVariant value = object.value(jsonKey);
        if (isBool(value))
            doc.setValue(key, value.toBool());
    };
    text(QStringLiteral("title"), QStringLiteral("title"));
    text(QStringLiteral("notes"), QStringLiteral("notes"));
    text(QStringLiteral("reference"), QStringLiteral("name"));
    if (const auto date = dateFromJSONValue(object.value(QStringLiteral("date"))))
        doc.setDayDate(*date);
    if (const auto date = dateFromJSONValue(object.value(QStringLiteral("datePayment"))))
        doc.setValue(attr::paymentDate, *date);
    if (!options.isDuplicate)
        if (const auto date = dateFromJSONValue(object.value(QStringLiteral("dateAdded"))))
            doc.setValue(attr::dateCreated, *date);
    flag(QStringLiteral("isConfirmed"), QStringLiteral("confirmed"));
    flag(QStringLiteral("isMarked"), QStringLiteral("star"));
    flag(QStringLiteral("isCredit"), QStringLiteral("credit"));
    text(QStringLiteral("doctype"), QStringLiteral("doctype"));
    if (isMap(object.value(QStringLiteral("amountsOriginal"))))
        applyAmountsOriginal(doc, object.value(QStringLiteral("amountsOriginal")).toMap());
    if (isMap(object.value(QStringLiteral("amounts"))))
        applyAmounts(doc, object.value(QStringLiteral("amounts")).toMap());
    if (object.contains(QStringLiteral("tags")))
        applyTags(doc, object.value(QStringLiteral("tags")));
    applyRelation<CategorySchema>(doc, object.value(QStringLiteral("category")), QStringLiteral("category"),
                                  [&](const QString& title) { doc.zqAssignCategory(title); });
    const QVariant contact = object.contains(QStringLiteral("contact")) ? object.value(QStringLiteral("contact"))
                                                                        : object.value(QStringLiteral("provider"));
    applyRelation<ContactSchema>(doc, contact, QStringLiteral("contact"),
                                 [&](const QString& title) { doc.zqAssignContactWithTitle(title); });
    const QVariant iban = object.value(QStringLiteral("iban"));
    if (isText(iban) && !iban.toString().isEmpty() && !iban.toString().contains(QLatin1Char('@')))
        doc.setValue(attr::iban, iban.toString());
    for (const bool original : {false, true}) {
        const QVariant value = object.value(original ? QStringLiteral("assetOriginal") : QStringLiteral("asset"));
        if (!isMap(value))
            continue;
        auto asset = assetFromJSON(value.toMap(), options.trusted);
        if (!asset && !original && options.localPdfFiles)
            asset = localPdfFromJSON(value.toMap());
        if (!asset)
            continue;
        // A file that claims to be the PDF is stored as it only when it is one.
        if (!original && !ImportTypes::isCompletePDF(asset->data)) {
            MuraLogger::warning(QStringLiteral("#import asset of ") + doc.uid()
                                + QStringLiteral(" is not a PDF; not stored"));
            continue;
        }
        const bool stored = original ? doc.zqAssetOriginalSetSyncWithData(asset->data, asset->name, asset->mime)
                                     : doc.zqAssetSetSyncWithData(asset->data, asset->name, asset->mime);
        if (!stored)
            MuraLogger::warning(QStringLiteral("#import file of ") + doc.uid()
                                + QStringLiteral(" could not be stored"));
    }
    if (!options.isDuplicate) {
        const auto busy = doc.flagValue(attr::busy);
        if (!busy || *busy)
            doc.setValue(attr::busy, false);
    }
}
