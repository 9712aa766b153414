/*
 * Converts one change between three shapes: a JSON line, this struct, and attribute values of a
 * local record. Reserved keys live in fields of their own while the rest stay in `values` under
 * external keys, so names are translated only on the way from or to attributes, through the maps.
 */
#include "sync/SyncChangeRecord.h"

#include "sync/SyncJsonValue.h"
#include "sync/SyncNameMaps.h"

namespace {
const QString kIdKey = QStringLiteral("_id");
const QString kVersionKey = QStringLiteral("_v");
const QString kTypeKey = QStringLiteral("_type");
const QString kDeletedKey = QStringLiteral("_deleted");
} // namespace

QVariantMap SyncChangeRecord::toJsonObject() const
{
    QVariantMap object = values;
    // Inserted after the copy, so the fields win over equal keys in `values`.
    object.insert(kIdKey, uid);
    object.insert(kVersionKey, version);
    if (!type.isEmpty())
        object.insert(kTypeKey, type);
    // Tests presence, not the value: a restored record still writes "_deleted" as false.
    if (deleted)
        object.insert(kDeletedKey, *deleted);
    return object;
}

std::optional<SyncChangeRecord> SyncChangeRecord::fromJsonObject(const QVariant& line)
{
    if (!syncjson::isObject(line))
        return std::nullopt;
    SyncChangeRecord record;
    record.values = line.toMap();
    // take() also removes the key, so a reserved key never stays behind in `values` to be written
    // twice.
    record.uid = syncjson::string(record.values.take(kIdKey)).value_or(QString());
    record.version = syncjson::integral(record.values.take(kVersionKey)).value_or(0);
    record.type = syncjson::string(record.values.take(kTypeKey)).value_or(QString());
    const QVariant deleted = record.values.take(kDeletedKey);
    // A value of another type is dropped, leaving `deleted` unset rather than false.
    if (deleted.typeId() == QMetaType::Bool)
        record.deleted = deleted.toBool();
    return record;
}

SyncChangeRecord SyncChangeRecord::forLocalChange(const QString& uid, qint64 version, const QString& entityName,
                                                  const QVariantMap& attributeValues, const SyncNameMaps& maps)
{
    SyncChangeRecord record;
    record.uid = uid;
    record.version = version;
    record.type = maps.typeForEntity(entityName);
    for (auto it = attributeValues.constBegin(); it != attributeValues.constEnd(); ++it) {
        if (it.key() == kSyncDeletedAttribute)
            record.deleted = it.value().toBool();
        else
            record.values.insert(maps.externalKeyForAttribute(it.key()), it.value());
    }
    return record;
}

QString SyncChangeRecord::entityName(const SyncNameMaps& maps) const
{
    return maps.entityForType(type);
}

QVariantMap SyncChangeRecord::attributeValues(const SyncNameMaps& maps) const
{
    QVariantMap result;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!it.key().startsWith(QLatin1Char('_')))
            result.insert(maps.attributeForExternalKey(it.key()), it.value());
    }
    // Comes after the loop, so "_deleted" overrides a key that the maps turn into the same
    // attribute.
    if (deleted)
        result.insert(kSyncDeletedAttribute, *deleted);
    return result;
}
