#include "sync/SyncEntryHistory.h"

#include "sync/SyncJsonValue.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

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
    for (const QString& key : keys)
        recordKey(key, atVersion, writer);
}

void SyncEntryHistory::recordKey(const QString& key, qint64 atVersion, const QString& writer)
{
    history.insert(key, atVersion);
    if (writer.isEmpty())
        writers.remove(key);
    else
        writers.insert(key, writer);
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

namespace {

// The stored form written directly, for the common bookkeeping: every version an integer and every
// key and client id plain printable ASCII (no quotation mark or backslash), so that its JSON text
// is the name in quotation marks. It gives the bytes of the compact JSON writer: entries sorted by
// their whole `"key":value` text. Nothing for bookkeeping that needs the writer's general rules.
class PlainHistoryWriter
{
public:
    std::optional<QByteArray> write(const QVariantMap& history, const QMap<QString, QString>& writers)
    {
        if (history.contains(writersMember()))
            return std::nullopt;
        m_text.reserve(history.size() * 24 + writers.size() * 24 + 64);
        std::vector<Span> entries;
        entries.reserve(std::size_t(history.size()) + 1);
        for (auto it = history.constBegin(); it != history.constEnd(); ++it) {
            if (!isPlain(it.key()) || !isInteger(it.value()))
                return std::nullopt;
            entries.push_back(appendEntry(it.key(), it.value()));
        }
        // Client id -> its keys, each with the key's version; keys without one are left out.
        std::vector<std::pair<QString, std::vector<Span>>> byClient;
        for (auto it = writers.constBegin(); it != writers.constEnd(); ++it) {
            const auto version = history.constFind(it.key());
            if (version == history.constEnd() || !isInteger(*version))
                continue;
            auto client = std::find_if(byClient.begin(), byClient.end(),
                                       [&](const auto& entry) { return entry.first == it.value(); });
            if (client == byClient.end()) {
                if (!isPlain(it.value()))
                    return std::nullopt;
                client = byClient.insert(byClient.end(), {it.value(), {}});
            }
            client->second.push_back(appendEntry(it.key(), *version));
        }
        if (!byClient.empty()) {
            std::vector<Span> clients;
            for (auto& [client, keys] : byClient) {
                const qsizetype begin = m_text.size();
                appendName(client);
                appendObject(keys);
                clients.push_back({begin, m_text.size()});
            }
            const qsizetype begin = m_text.size();
            appendName(writersMember());
            appendObject(clients);
            entries.push_back({begin, m_text.size()});
        }
        const qsizetype begin = m_text.size();
        appendObject(entries);
        return m_text.sliced(begin);
    }

private:
    struct Span
    {
        qsizetype begin;
        qsizetype end;
    };

    static bool isInteger(const QVariant& value)
    {
        return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
    }

    static bool isPlain(const QString& name)
    {
        for (const QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
                return false;
        return true;
    }

    void appendName(const QString& name)
    {
        m_text.append('"');
        for (const QChar c : name)
            m_text.append(char(c.unicode()));
        m_text.append("\":", 2);
    }

    Span appendEntry(const QString& key, const QVariant& version)
    {
        const qsizetype begin = m_text.size();
        appendName(key);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, version.toLongLong()).ptr;
        m_text.append(digits, end - digits);
        return {begin, m_text.size()};
    }

    std::string_view view(const Span& span) const
    {
        return std::string_view(m_text.constData() + span.begin, std::size_t(span.end - span.begin));
    }

    // Appends "{...}" with the entries (earlier parts of the text) in the order of their text.
    void appendObject(std::vector<Span>& entries)
    {
        std::sort(entries.begin(), entries.end(), [this](const Span& a, const Span& b) { return view(a) < view(b); });
        qsizetype size = 2;
        for (const Span& entry : entries)
            size += entry.end - entry.begin + 1;
        m_text.reserve(m_text.size() + size); // the entries are copied from the text itself
        m_text.append('{');
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i > 0)
                m_text.append(',');
            m_text.append(m_text.constData() + entries[i].begin, entries[i].end - entries[i].begin);
        }
        m_text.append('}');
    }

    QByteArray m_text; // the entries' texts one after the other, then the objects made of them
};

} // namespace

QByteArray SyncEntryHistory::storedHistory() const
{
    if (auto plain = PlainHistoryWriter().write(history, writers))
        return *std::move(plain);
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
