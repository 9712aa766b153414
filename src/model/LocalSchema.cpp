#include "model/LocalSchema.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "model/AttributeKeys.h"
#include "model/SyncServices.h"

LocalSchema* LocalSchema::zqSingleton(ManagedObjectContext* moc)
{
    if (!moc)
        return nullptr;
    LocalSchema* record = nullptr;
    moc->performAndWait([&] {
        const QString deviceId = currentDeviceId();
        record = zqGetRecordForce<LocalSchema>(moc, deviceId);
        if (record)
            return;
        record = zqCreateRecord<LocalSchema>(moc, deviceId, QStringLiteral("Per device settings for ") + deviceId);
        moc->zqSaveAndHandleError();
    });
    return record;
}

QVariant LocalSchema::jsonText(const QString& key) const
{
    const QString text = stringValue(key);
    if (text.isNull())
        return {};
    const JsonResult<QVariant> parsed = parseJson(text.toUtf8());
    return parsed ? *parsed : QVariant();
}

void LocalSchema::setJsonText(const QString& key, const QVariant& value)
{
    const std::optional<QString> text = zqJSONSerializedString(value);
    setValue(key, text ? QVariant(*text) : QVariant());
}

QVariant LocalSchema::zqReportColumns() const
{
    return jsonText(attr::lReportColumns);
}
void LocalSchema::setZqReportColumns(const QVariant& columns)
{
    setJsonText(attr::lReportColumns, columns);
}
QVariant LocalSchema::zqExportColumns() const
{
    return jsonText(attr::lExportColumns);
}
void LocalSchema::setZqExportColumns(const QVariant& columns)
{
    setJsonText(attr::lExportColumns, columns);
}

QStringList LocalSchema::keyPathsForValuesAffecting(const QString& key)
{
    if (key == u"zqReportColumns")
        return {attr::lReportColumns};
    if (key == u"zqExportColumns")
        return {attr::lExportColumns};
    return BaseSchema::keyPathsForValuesAffecting(key);
}
