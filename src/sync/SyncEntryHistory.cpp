#include "sync/SyncEntryHistory.h"

#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <array>

std::optional<qint64> SyncEntryHistory::versionOf(const QString& key) const
{
    return syncjson::integer(history.value(key));
}

void SyncEntryHistory::record(const QStringList& keys, qint64 atVersion)
{
    for (const QString& key : keys)
        history.insert(key, atVersion);
}

bool isSyncJsonSetAttribute(QStringView attribute)
{
    static const std::array<QStringView, 5> kAttributes = {u"tagsJson", u"taxDetailsJson", u"taxes", u"taxValues",
                                                           u"sTaxRatesJson"};
    for (const QStringView name : kAttributes)
        if (attribute == name)
            return true;
    return false;
}

QStringList syncHistoryKeys(const QString& attribute, const QVariant& value)
{
    if (!isSyncJsonSetAttribute(attribute) || !syncjson::isObject(value))
        return {attribute};
    QStringList keys;
    const QVariantMap entries = value.toMap();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        keys.append(attribute + QLatin1Char('.') + it.key());
    return keys;
}

QVariantMap decodeSyncHistory(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QString error;
    const auto json = zqJSONParse(data, &error);
    if (!json) {
        MuraLogger::warning(QStringLiteral("Error syncHistory.get: ") + error);
        return {};
    }
    if (!syncjson::isObject(*json)) {
        MuraLogger::warning(QStringLiteral("syncHistory.get: expected [String: Any], got ") +
                            QString::fromUtf8(data.left(200)));
        return {};
    }
    return json->toMap();
}

QByteArray encodeSyncHistory(const QVariantMap& history)
{
    return zqJSONData(history);
}
