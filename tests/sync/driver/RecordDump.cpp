#include "RecordDump.h"

#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"

#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include "store/AttributeDescription.h"
#include "store/EntityDescription.h"
#include "store/ManagedObjectContext.h"

#include <QSet>

#include <algorithm>

namespace recorddump {

namespace {

// This computer's own bookkeeping: versions and key history differ by design, and the time of the
// last change is the local clock for own changes but the transaction time for merged ones.
const QSet<QString> kLocalKeys = {QStringLiteral("syncHistory_"), QStringLiteral("syncTime_"),
                                  QStringLiteral("dateUpdated"), QStringLiteral("statusCode"), QStringLiteral("uid")};

QString plainDecimal(const Decimal& value)
{
    QString text = value.toString();
    if (text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

} // namespace

QVariant canonicalValue(const BaseSchema& record, const QString& key)
{
    const AttributeDescription* attribute = record.entity().attribute(key);
    if (!attribute)
        return {};
    // A scalar that was never set reads as 0 or false, which is what the stored form gives back
    // after a reload; the two forms mean the same.
    const QVariant value = attribute->isScalar() ? record.value(key) : record.primitiveValue(key);
    if (AttributeDescription::isAbsent(value))
        return QVariant::fromValue(nullptr);
    switch (attribute->type()) {
    case AttributeDescription::Type::Decimal: {
        const std::optional<Decimal> decimal = record.decimalValue(key);
        return decimal ? QVariant(plainDecimal(*decimal)) : QVariant::fromValue(nullptr);
    }
    case AttributeDescription::Type::Date: {
        const QDateTime date = record.dateValue(key);
        if (!date.isValid())
            return QVariant::fromValue(nullptr);
        // The creation time travels in whole seconds.
        if (key == u"dateCreated")
            return QVariant(qint64(date.toSecsSinceEpoch()) * 1000);
        return QVariant(qint64(date.toMSecsSinceEpoch()));
    }
    case AttributeDescription::Type::Binary: {
        const QByteArray data = record.dataValue(key);
        if (const JsonResult<QVariant> parsed = parseJson(data))
            return zqJSONCompatible(*parsed);
        return QVariant(QString::fromLatin1(data.toBase64()));
    }
    case AttributeDescription::Type::Boolean: return QVariant(value.toBool());
    case AttributeDescription::Type::String: return QVariant(value.toString());
    case AttributeDescription::Type::Float:
    case AttributeDescription::Type::Double: return QVariant(value.toDouble());
    case AttributeDescription::Type::Number:
    case AttributeDescription::Type::Int16:
    case AttributeDescription::Type::Int64: return zqJSONCompatible(value);
    }
    return zqJSONCompatible(value);
}

QVariant canonicalTags(const BaseSchema& record)
{
    const auto* document = dynamic_cast<const DocumentSchema*>(&record);
    QStringList uids = document ? document->zqTagsUIDList() : QStringList();
    std::sort(uids.begin(), uids.end());
    return QVariant(uids);
}

QByteArray dumpLibrary(ManagedObjectContext& moc)
{
    QVariantList entities;
    QStringList names = moc.model().entityNames();
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names)) {
        const EntityDescription* entity = moc.model().entity(name);
        if (!entity || entity->isAbstract())
            continue;
        QList<ManagedObject*> objects = moc.zqFetch(name);
        QList<BaseSchema*> records;
        for (ManagedObject* object : std::as_const(objects))
            if (auto* record = dynamic_cast<BaseSchema*>(object); record && record->entityName() == name)
                records.append(record);
        std::sort(records.begin(), records.end(),
                  [](const BaseSchema* a, const BaseSchema* b) { return a->uid() < b->uid(); });
        QVariantList rows;
        for (const BaseSchema* record : std::as_const(records)) {
            QVariantMap fields;
            for (const AttributeDescription& attribute : entity->attributes()) {
                if (kLocalKeys.contains(attribute.name()))
                    continue;
                if (attribute.name() == u"tagsJson" && name == QString::fromUtf16(DocumentSchema::kEntityName))
                    fields.insert(QStringLiteral("tags"), canonicalTags(*record));
                else
                    fields.insert(attribute.name(), canonicalValue(*record, attribute.name()));
            }
            rows.append(QVariantMap{{QStringLiteral("uid"), record->uid()}, {QStringLiteral("fields"), fields}});
        }
        if (!rows.isEmpty())
            entities.append(QVariantMap{{QStringLiteral("entity"), name}, {QStringLiteral("records"), rows}});
    }
    return jsonData(QVariantMap{{QStringLiteral("entities"), entities}});
}

} // namespace recorddump
