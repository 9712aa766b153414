#include "app/ExportCommand.h"

#include "foundation/XmlPropertyList.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/FetchPredicates.h"
#include "model/TagSchema.h"

#include "store/EntityDescription.h"
#include "store/ManagedObjectContext.h"
#include "store/ManagedObjectModel.h"

#include "foundation/AtomicFile.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kDocuments = QString::fromUtf16(DocumentSchema::kEntityName);

// The entities with a JSON form, and the "type" of their output.
const QMap<QString, QString>& exportableEntities()
{
    static const QMap<QString, QString> table{
        {kDocuments, QString()},
        {QString::fromUtf16(ContactSchema::kEntityName), QStringLiteral("contacts")},
        {QString::fromUtf16(CategorySchema::kEntityName), QStringLiteral("categories")},
        {QString::fromUtf16(TagSchema::kEntityName), QStringLiteral("tags")},
    };
    return table;
}

bool flag(const QVariantMap& arguments, const QString& key)
{
    const QVariant value = arguments.value(key);
    if (value.metaType().id() == QMetaType::QString)
        return value.toString() == QLatin1String("true") || value.toString() == QLatin1String("1");
    return value.toBool();
}

std::optional<QDateTime> dateArgument(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) {
        const QDate day = QDate::fromString(value.toString(), Qt::ISODate);
        if (day.isValid())
            date = day.startOfDay();
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QVariantMap jsonForm(ManagedObject* object)
{
    if (auto* document = dynamic_cast<DocumentSchema*>(object))
        return document->toJSONObject();
    if (auto* contact = dynamic_cast<ContactSchema*>(object))
        return contact->toJSONObject();
    if (auto* category = dynamic_cast<CategorySchema*>(object))
        return category->toJSONObject();
    if (auto* tag = dynamic_cast<TagSchema*>(object))
        return tag->toJSONObject();
    return {};
}

// The record without the server addresses of its files (the paths stay).
QVariantMap withoutUrls(QVariantMap record)
{
    for (const QString& key : {QStringLiteral("asset"), QStringLiteral("assetOriginal")}) {
        if (!record.contains(key))
            continue;
        QVariantMap asset = record.value(key).toMap();
        asset.remove(QStringLiteral("url"));
        record.insert(key, asset);
    }
    return record;
}

} // namespace

ScriptCommandResult ExportCommand::perform(const QVariantMap& arguments, ManagedObjectContext* moc)
{
    MuraLogger::info(QStringLiteral("Export Script: ") + QStringList(arguments.keys()).join(QLatin1Char(',')));
    if (!moc)
        return ScriptCommandResult::failure(QStringLiteral("No library is open"));

    const QString entity =
        arguments.value(QString()).toString().isEmpty() ? kDocuments : arguments.value(QString()).toString();
    if (!exportableEntities().contains(entity))
        return ScriptCommandResult::failure(QStringLiteral("Unknown entity \"") + entity + QLatin1Char('"'));

    FetchRequest request(entity);
    if (entity == kDocuments) {
        QList<PredicatePtr> parts{Predicate::parse(kNotDeletedNotArchivedPredicate)};
        if (flag(arguments, QStringLiteral("paid")))
            parts << Predicate::parse(QStringLiteral("paymentDate != nil"));
        if (flag(arguments, QStringLiteral("confirmed")))
            parts << Predicate::parse(QStringLiteral("confirmed == TRUE"));
        if (flag(arguments, QStringLiteral("mark")))
            parts << Predicate::parse(QStringLiteral("star == TRUE"));

        const QString dateType = arguments.value(QStringLiteral("dateType")).toString().isEmpty()
                                     ? QStringLiteral("date")
                                     : arguments.value(QStringLiteral("dateType")).toString();
        const EntityDescription* description = moc->model().entity(kDocuments);
        const AttributeDescription* attribute = description ? description->attribute(dateType) : nullptr;
        if (!attribute || attribute->type() != AttributeDescription::Type::Date)
            return ScriptCommandResult::failure(QStringLiteral("\"") + dateType
                                                + QStringLiteral("\" is not a date attribute of documents"));
        for (const auto& [key, op] : {std::pair{QStringLiteral("to"), Predicate::Operator::LessOrEqual},
                                      std::pair{QStringLiteral("from"), Predicate::Operator::GreaterOrEqual}}) {
            if (!arguments.contains(key))
                continue;
            const auto date = dateArgument(arguments.value(key));
            if (!date)
                return ScriptCommandResult::failure(QStringLiteral("\"") + key + QStringLiteral("\" is not a date"));
            parts << Predicate::comparison(dateType, op, *date);
        }
        request.predicate = Predicate::andPredicate(parts);
        MuraLogger::verbose(QStringLiteral("Request ") + request.predicate->format());
    }

    const bool withoutServerUrls = flag(arguments, kWithoutServerUrls);
    QVariantList items;
    moc->performAndWait([&] {
        for (ManagedObject* object : moc->zqFetchRequest(request))
            items.append(withoutServerUrls ? withoutUrls(jsonForm(object)) : jsonForm(object));
    });
    MuraLogger::verbose(QStringLiteral("Result ") + QString::number(items.size()));

    QVariantMap output{{QStringLiteral("items"), items}};
    if (!exportableEntities().value(entity).isEmpty())
        output.insert(QStringLiteral("type"), exportableEntities().value(entity));

    QByteArray data;
    if (arguments.value(QStringLiteral("format")).toString() == QLatin1String("plist")) {
        const auto plist = XmlPropertyList::serialize(output);
        if (!plist) {
            MuraLogger::error(QStringLiteral("PList Error ") + plist.error().message);
            return ScriptCommandResult::failure(plist.error().message);
        }
        data = *plist;
    } else {
        data = jsonData(output);
    }

    if (arguments.contains(QStringLiteral("file"))) {
        const QString text = arguments.value(QStringLiteral("file")).toString();
        const QUrl url(text);
        const QString path = url.isLocalFile() ? url.toLocalFile() : text;
        if (path.isEmpty() || !QFileInfo(path).isAbsolute())
            return ScriptCommandResult::failure(QStringLiteral("Could not write ") + path
                                                + QStringLiteral(": not an absolute path"));
        if (auto written = atomicWriteFile(path, data); !written)
            return ScriptCommandResult::failure(QStringLiteral("Could not write ") + path + QStringLiteral(": ")
                                                + written.error().message);
    }
    return ScriptCommandResult::success(QString::fromUtf8(data));
}
