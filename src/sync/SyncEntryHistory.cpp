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

namespace {

const QString& writersMember()
{
    static const QString name = QStringLiteral("_writers");
    return name;
}

} // namespace

std::optional<QString> SyncEntryHistory::writerOf(const QString& key) const
{
    const auto it = writers.constFind(key);
    if (it == writers.constEnd())
        return std::nullopt;
    return *it;
}

void SyncEntryHistory::record(const QStringList& keys, qint64 atVersion, const QString& writer)
{
    for (const QString& key : keys) {
        history.insert(key, atVersion);
        if (writer.isEmpty())
            writers.remove(key);
        else
            writers.insert(key, writer);
    }
}

SyncEntryHistory SyncEntryHistory::fromStored(qint64 version, const QByteArray& storedHistory)
{
    SyncEntryHistory entry;
    entry.version = version;
    entry.history = decodeSyncHistory(storedHistory);
    const QVariant reserved = entry.history.take(writersMember());
    if (const auto byClient = syncjson::object(reserved)) {
        for (auto client = byClient->constBegin(); client != byClient->constEnd(); ++client) {
            const auto keys = syncjson::object(client.value());
            if (!keys || client.key().isEmpty())
                continue;
            for (auto key = keys->constBegin(); key != keys->constEnd(); ++key) {
                const auto written = syncjson::integer(key.value());
                if (written && entry.versionOf(key.key()) == written)
                    entry.writers.insert(key.key(), client.key());
            }
        }
    }
    return entry;
}

QByteArray SyncEntryHistory::storedHistory() const
{
    QMap<QString, QVariantMap> byClient;
    for (auto it = writers.constBegin(); it != writers.constEnd(); ++it)
        if (const auto written = versionOf(it.key()))
            byClient[it.value()].insert(it.key(), *written);
    QVariantMap stored = history;
    if (!byClient.isEmpty()) {
        QVariantMap member;
        for (auto it = byClient.constBegin(); it != byClient.constEnd(); ++it)
            member.insert(it.key(), it.value());
        stored.insert(writersMember(), member);
    }
    return encodeSyncHistory(stored);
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
